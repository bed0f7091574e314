#include "XdgShellOpener.h"

#include "SearchPath.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

XdgShellOpener::XdgShellOpener(std::string searchPath) : searchPath_(std::move(searchPath)) {}

std::string XdgShellOpener::program() const { return SearchPath::find(searchPath_, "xdg-open"); }

std::string XdgShellOpener::argumentFor(const std::string& file) {
  if (file.find("://") != std::string::npos) return file;
  std::string path = file;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

const char* const XdgShellOpener::kNoXdgOpen =
    "there is no xdg-open on the search path to open it with (it comes with xdg-utils)";

std::string XdgShellOpener::open(std::uintptr_t, const std::string& operation,
                                 const std::string& file, const std::string&, const std::string&,
                                 int) {
  if (!operation.empty() && operation != "open")
    return "xdg-open cannot \"" + operation + "\" anything, it only opens";
  std::string path = program();
  if (path.empty()) return kNoXdgOpen;
  std::string argument = argumentFor(file);
  // xdg-open would find a missing file too, but after we stopped waiting for it, with nobody
  // to tell.
  if (file.find("://") == std::string::npos) {
    struct stat st {};
    if (::stat(argument.c_str(), &st) != 0) return std::strerror(errno);
  }
  // Everything the children need is made before forking: between fork and exec only
  // async-signal-safe calls may run.
  std::vector<char*> argv = {path.data(), argument.data(), nullptr};
  sigset_t none;
  sigemptyset(&none);
  // A failed exec writes its errno here; a successful one closes the pipe unwritten.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::strerror(errno);

  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return std::strerror(error);
  }
  if (child == 0) {
    // The middle process leaves at once, so xdg-open is adopted by init, in its own session,
    // and nothing of ours waits for it or has to reap it.
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execv(argv[0], argv.data());
      const int error = errno;
      (void)!::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    if (grandchild < 0) {
      const int error = errno;
      (void)!::write(report[1], &error, sizeof error);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got = 0;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) return std::strerror(error);
  return {};
}
