#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/ControlBackend.h"

// Draws nothing: tests drive the windows' logic through the controls' user* methods. Windows
// have no frame, and the desktop has a fixed size.
class HeadlessBackend : public ControlBackend {
public:
  explicit HeadlessBackend(int desktopWidth = 1024, int desktopHeight = 768);

  void formCreated(TForm& form) override;
  void controlChanged(TControl& control) override;
  void showForm(TForm& form) override;
  void hideForm(TForm& form) override;
  void bringToFront(TForm& form) override;
  TRect outerRect(const TForm& form) override;
  void moveForm(TForm& form, int left, int top) override;
  std::uintptr_t nativeHandle(const TForm& form) override;
  // A modal form runs onModal, which plays the user (types, presses keys, closes it); without
  // one the form is closed at once.
  void showModal(TForm& form) override;
  // A popup menu is answered by onPopupMenu; without one it is closed without a choice.
  int popupMenu(TForm& form, int x, int y, const std::vector<TMenuItem>& items) override;
  // A folder picker is answered by onChooseFolder; without one it is cancelled.
  std::string chooseFolder(TForm& form, const std::string& title,
                           const std::string& startFolder) override;
  std::function<std::string(const std::string& title, const std::string& startFolder)>
      onChooseFolder;
  // Every folder picker shown: its title and the folder it opened at.
  struct ShownPicker {
    std::string title, startFolder;
  };
  std::vector<ShownPicker> pickers;
  std::function<void(TForm&)> onModal;
  std::function<int(const std::vector<TMenuItem>&)> onPopupMenu;
  // Every popup menu shown, with where it was shown.
  struct ShownMenu {
    int x, y;
    std::vector<TMenuItem> items;
  };
  std::vector<ShownMenu> menus;
  // Posted tasks run, in order, when the loop is asked to run (posting more runs those too).
  void post(std::function<void()> task) override { posted.push_back(std::move(task)); }
  void runMessageLoop() override {
    while (!posted.empty()) {
      std::function<void()> task = std::move(posted.front());
      posted.erase(posted.begin());
      task();
    }
  }
  void quit() override { quitRequested = true; }
  std::vector<std::function<void()>> posted;

  // Counters for tests: how often state changed, how often a form came to the front.
  int changes = 0;
  std::map<const TForm*, int> timesShown;
  std::map<const TForm*, int> timesBroughtToFront;
  bool quitRequested = false;

private:
  std::map<const TForm*, TRect> rects_;
  int desktopWidth_, desktopHeight_;
};
