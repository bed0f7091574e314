#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

// One running copy of the program per user. The first start holds the claim for as long as its
// process lives, however that ends; a later start brings the running copy's main window to the
// front, hands it its request and ends with the running copy's answer, without touching any
// folder or setting. A claim left by a process that died is taken over.
//
// Requests and answers go over a channel that only the user's own processes on this machine
// can reach. A request is one line of at most kMaxRequest bytes; the answer is a number. The
// running copy never waits on a later start for long: a request cut short, too long or never
// finished is dropped, and an answer nobody reads is left behind.
class SingleInstance {
public:
  static constexpr std::size_t kMaxRequest = 16 * 1024;
  // What claim leaves in answer() when the running copy could not be reached.
  static constexpr int kUnreachable = -1;

  virtual ~SingleInstance() = default;

  // Takes the claim and answers true. When a live copy holds it, brings that copy's main window
  // to the front (restored if minimised), hands it request (no line end in it) unless it is
  // empty, and answers false once the copy has answered: this process then ends, with answer().
  // Raises std::runtime_error, with the reason, when the claim can be neither taken nor refused
  // (the lock cannot be made).
  virtual bool claim(const std::string& request = {}) = 0;
  // The running copy's answer to the request claim handed over: 0 when there was none to hand;
  // kUnreachable, with why() saying why, when it could not be handed over.
  int answer() const { return answer_; }
  const std::string& why() const { return why_; }

  // The main window exists: from now on a later start's request runs handle, from the message
  // loop, and what it answers goes back. handle may be asked again while it runs (a question it
  // shows lets the loop run): it decides for itself what it does then.
  virtual void serve(std::function<int(const std::string& request)> handle) = 0;

protected:
  int answer_ = 0;
  std::string why_;
};
