#pragma once

#include <functional>
#include <stdexcept>

// One running copy of the program per user. The first start holds the claim for as long as its
// process lives, however that ends; a later start brings the running copy's main window to the
// front and ends without touching any folder or setting. A claim left by a process that died
// is taken over.
class SingleInstance {
public:
  virtual ~SingleInstance() = default;

  // Takes the claim and answers true. When a live copy holds it, has that copy's main window
  // brought to the front (restored if minimised) and answers false: this process then ends.
  // Raises std::runtime_error, with the reason, when the claim can be neither taken nor
  // refused (the lock cannot be made).
  virtual bool claim() = 0;

  // The main window exists: from now on a later start's request runs raise, from the message
  // loop. Where a later start raises the window itself, raise may never run.
  virtual void serve(std::function<void()> raise) = 0;
};
