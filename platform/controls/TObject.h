#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TObject {
public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Modifier keys held while a key is pressed.
enum TShiftStateFlag : std::uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = std::uint8_t;

// Key-down handler: Key is the 16-bit virtual key code, by reference as the toolkit passes it.
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;

inline constexpr std::uint16_t VK_RETURN = 13;
inline constexpr std::uint16_t VK_ESCAPE = 27;
inline constexpr std::uint16_t VK_SPACE = 32;
inline constexpr std::uint16_t VK_DELETE = 0x2E;
inline constexpr std::uint16_t VK_APPS = 0x5D;  // the Menu key
inline constexpr std::uint16_t VK_F2 = 0x71;
inline constexpr std::uint16_t VK_F10 = 0x79;

// Files or folders dropped onto a window, each a full path in the program's form.
using TDropFilesEvent =
    std::function<void(TObject* Sender, const std::vector<std::string>& Paths)>;

// Where a context menu was asked for, in the control's client coordinates.
using TContextPopupEvent = std::function<void(TObject* Sender, int x, int y)>;
