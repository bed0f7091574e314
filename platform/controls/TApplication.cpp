/*
 * Runs input-driven handlers one at a time and shows their exceptions as failure boxes. handling_
 * marks a handler under way; runModal clears it for the modal loop so the modal window's handlers
 * run, counting depth in modal_, which userCommand also checks.
 */
#include "TApplication.h"

#include <exception>

#include "ControlBackend.h"
#include "FailureReporter.h"

TApplication::TApplication(ControlBackend& backend, FailureReporter& reporter)
    : backend_(backend), reporter_(reporter) {}

TApplication::~TApplication() = default;

void TApplication::formCreated(TForm& form) {
  backend_.formCreated(form);
  form.DoCreate();
}

void TApplication::userEvent(const std::function<void()>& handler) {
  // Input arriving while a handler runs is dropped, not queued.
  if (handling_) return;
  handling_ = true;
  // Done resets the flag on every way out of the function.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{handling_};
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    reporter_.showFailure(failureBoxText("Unexpected failure"));
  }
  // Both catches fall through here, so OnIdle runs after failures too.
  if (OnIdle) OnIdle(nullptr);
}

void TApplication::ShowException(const std::exception& failure) {
  reporter_.showFailure(failureBoxText(failure.what()));
}

void TApplication::runModal(const std::function<void()>& loop) {
  const bool was = handling_;
  handling_ = false;
  ++modal_;
  struct Restore {
    bool& flag;
    bool value;
    int& depth;
    ~Restore() {
      flag = value;
      --depth;
    }
  } restore{handling_, was, modal_};
  loop();
}

std::optional<int> TApplication::userCommand(const std::function<int()>& handler, int failed) {
  // Modal loops clear handling_, so modal_ is what keeps commands out of them.
  if (handling_ || modal_ > 0) return std::nullopt;
  int answer = failed;
  userEvent([&] { answer = handler(); });
  return answer;
}

void TApplication::Post(std::function<void()> task) { backend_.post(std::move(task)); }

void TApplication::BringToFront() {
  if (TForm* main = MainForm(); main && main->Showing()) backend_.bringToFront(*main);
}

void TApplication::Run() {
  if (terminated_) return;
  if (TForm* main = MainForm()) main->Show();
  backend_.runMessageLoop();
}

void TApplication::Terminate() {
  terminated_ = true;
  backend_.quit();
}
