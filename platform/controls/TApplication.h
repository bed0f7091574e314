#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TForm.h"

class ControlBackend;
class FailureReporter;

// The application object: the title, the windows it created, the message loop, and the one
// place where a failure in a handler is caught and shown.
class TApplication {
public:
  TApplication(ControlBackend& backend, FailureReporter& reporter);
  ~TApplication();

  std::string Title;

  ControlBackend& Backend() const { return backend_; }
  FailureReporter& Reporter() const { return reporter_; }

  // Creates a window: builds it from its layout, lets the backend make its native windows, then
  // runs its OnCreate. The first window created is the main window.
  template <class T, class... Args>
  T& CreateForm(Args&&... args) {
    auto form = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T& ref = *form;
    forms_.push_back(std::move(form));
    formCreated(ref);
    return ref;
  }

  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

  // Runs a handler that the user's input set off. A failure it raises ends the handler and is
  // shown in a box captioned with the title; the program goes on. Input that arrives while a
  // handler runs (a progress display lets the window system deliver it) runs nothing: each
  // handler runs to its end before the next begins.
  void userEvent(const std::function<void()>& handler);
  // Runs once a handler that the user's input set off has ended (start-up's creation handlers
  // included): state that other state decides is brought up to date here, in one place, after
  // whatever the handler changed.
  TNotifyEvent OnIdle;

  // Shows a failure that a handler raised, as the boundary above does: for a caller that must
  // learn how the handler ended.
  void ShowException(const std::exception& failure);

  // Runs a modal loop inside a handler: input delivered meanwhile (to the modal window, the
  // only one that takes any) runs its handlers.
  void runModal(const std::function<void()>& loop);
  // Runs a command that came from outside the windows (the command line) as a user's event:
  // answers what the handler answers, or `failed` once the failure it raised is shown. Runs
  // nothing and answers nothing while a handler or a modal window is under way, which a command
  // must not cut into.
  std::optional<int> userCommand(const std::function<int()>& handler, int failed);
  // Runs task from the message loop once the loop runs (and what it shows is on screen).
  void Post(std::function<void()> task);

  // Brings the main window, once shown, to the front, restored if minimised.
  void BringToFront();

  // Shows the main window and runs the message loop until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }

private:
  void formCreated(TForm& form);

  ControlBackend& backend_;
  FailureReporter& reporter_;
  std::vector<std::unique_ptr<TForm>> forms_;
  bool terminated_ = false;
  bool handling_ = false;
  int modal_ = 0;  // modal loops under way
};
