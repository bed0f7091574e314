#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clock/Clock.h"

class TControl;
class TForm;

struct TRect {
  int left = 0, top = 0, width = 0, height = 0;
};

// One line of a popup menu: a caption with "&" before its underlined letter, or a separator.
struct TMenuItem {
  std::string caption;
  bool enabled = true;
  bool separator = false;
};

// What draws the toolkit-neutral controls: Qt Widgets, Win32, or nothing (headless). The
// controls hold all state; a backend mirrors it on screen and turns the user's input into calls
// of the controls' user* methods.
class ControlBackend {
public:
  virtual ~ControlBackend() = default;

  // The form and its controls exist; make their native windows, hidden.
  virtual void formCreated(TForm& form) = 0;
  // A control's state was changed from code; mirror it (the backend may batch this).
  virtual void controlChanged(TControl& control) = 0;
  // Show the form and bring it to the front, focusing form.ActiveControl().
  virtual void showForm(TForm& form) = 0;
  virtual void hideForm(TForm& form) = 0;
  // Bring a shown form to the front with the keyboard focus, restored if minimised.
  virtual void bringToFront(TForm& form) = 0;
  // The form's outer rectangle (frame included) on the desktop, and a move of it.
  virtual TRect outerRect(const TForm& form) = 0;
  virtual void moveForm(TForm& form, int left, int top) = 0;
  virtual std::uintptr_t nativeHandle(const TForm& form) = 0;
  // Shows the form modal: its owner (the main window) takes no input until the form hides
  // again, and the call returns only then.
  virtual void showModal(TForm& form) = 0;
  // Shows a popup menu at (x, y) of the form's client area and waits for the user: answers the
  // index of the chosen item, or -1 when the menu was closed without a choice.
  virtual int popupMenu(TForm& form, int x, int y, const std::vector<TMenuItem>& items) = 0;
  // Runs task from the event loop, once it runs; a backend without one runs it when asked to
  // run the loop.
  virtual void post(std::function<void()> task) = 0;
  // The system's folder picker, modal over the form, with the title as its caption, opening at
  // startFolder: answers the folder chosen, or nothing when the user cancelled. Folders come
  // and go in the program's form, with "\" separators.
  virtual std::string chooseFolder(TForm& form, const std::string& title,
                                   const std::string& startFolder) = 0;
  // A moment as the user's locale writes a date and time, for texts that show one; without a
  // locale of its own, year, month and day, hours and minutes: "2026-12-12 15:04".
  virtual std::string shownDateTime(const LocalTime& when);
  // Runs until quit(); answers at once on a backend without an event loop.
  virtual void runMessageLoop() = 0;
  virtual void quit() = 0;
};
