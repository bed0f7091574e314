#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "controls/ProgressDisplay.h"

// A small window with the file being copied, the bytes copied of the whole, a progress bar and a
// "Cancel" button, shown once the work has run for half a second. The work runs on the window
// thread and keeps the window alive through update() or wait(); while it shows, the program's
// other windows take no input. Waiting, it shows a line of text in place of the file, no byte
// counts, and a bar that moves on its own.
//
// It is laid out for its density from its texts measured in its fonts: wide enough for the title
// beside the caption's button, for the widest byte counts the total allows and for "Cancel" with
// padding, with margins of 7 dialog units; a file name too long for its line is shortened in its
// middle, so the window never changes size while it shows.
class Win32ProgressDisplay : public ProgressDisplay {
public:
  // refreshEvery: milliseconds between two refreshes of the shown window at the least (20 times
  // a second); 0 shows every report.
  explicit Win32ProgressDisplay(HINSTANCE instance = GetModuleHandleA(nullptr),
                                ULONGLONG refreshEvery = 50);
  ~Win32ProgressDisplay() override;
  Win32ProgressDisplay(const Win32ProgressDisplay&) = delete;
  Win32ProgressDisplay& operator=(const Win32ProgressDisplay&) = delete;

  void begin(const std::string& title, std::uint64_t totalBytes) override;
  bool update(const std::string& file, std::uint64_t doneBytes) override;
  void beginWaiting(const std::string& title, const std::string& text) override;
  // Waits on the processes' handles and the window's messages at once
  // (MsgWaitForMultipleObjects), so that it wakes for whichever comes first.
  bool wait(const std::vector<ProcessEndSignal>& endSignals,
            std::chrono::milliseconds upTo) override;
  void end() override;
  bool pause(const std::string& title, const std::string& text,
             std::chrono::milliseconds upTo) override;
  void resume() override;

  // The window while it exists, for tests.
  HWND window() const { return window_; }

  // The density the window is laid out for.
  unsigned dpi() const { return dpi_; }

private:
  // Where the children go at a density, in client coordinates.
  struct Geometry {
    SIZE client;
    RECT text, counts, bar, cancel;
  };

  static LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);
  // The window, hidden, laid out for the title and the byte counts of the total.
  void open(const std::string& title, std::uint64_t totalBytes);
  void pumpMessages();
  void show();
  void layOut();
  HFONT fontAt(unsigned dpi) const;  // a new font, or nullptr for the stock one
  Geometry measure(HFONT font, unsigned dpi) const;
  void showFile();
  void setMarquee(bool on);

  HINSTANCE instance_;
  ULONGLONG refreshEvery_;
  HWND window_ = nullptr;
  HWND text_ = nullptr;
  HWND countsText_ = nullptr;
  HWND bar_ = nullptr;
  HWND cancel_ = nullptr;
  HWND owner_ = nullptr;
  HFONT font_ = nullptr;  // made for a density other than the system's
  unsigned dpi_ = 96;
  std::string file_;
  std::string counts_;  // as shown
  std::vector<HWND> disabled_;
  ULONGLONG started_ = 0;
  ULONGLONG refreshed_ = 0;  // when update() last brought the window up to date
  std::uint64_t total_ = 0;
  bool cancelled_ = false;
  bool quitting_ = false;  // the program's quit message was seen and queued again
  bool pausing_ = false;   // a pause's text stands in place of the file
  bool openedForPause_ = false;
};
