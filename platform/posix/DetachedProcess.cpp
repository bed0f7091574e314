#include "DetachedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace DetachedProcess {

std::string start(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const std::string& folder) {
  if (arguments.empty()) return "there is no program to start";
  // Everything the children need is made before forking: between fork and exec only
  // async-signal-safe calls may run.
  std::vector<std::string> args = arguments;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings = environment;
  for (char** e = environ; e && *e; ++e) {
    const std::string inherited = *e;
    const std::string name = inherited.substr(0, inherited.find('=') + 1);
    bool replaced = false;
    for (const std::string& s : environment) replaced = replaced || s.rfind(name, 0) == 0;
    if (!replaced) settings.push_back(inherited);
  }
  std::vector<char*> envp;
  for (std::string& s : settings) envp.push_back(s.data());
  envp.push_back(nullptr);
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
    // The middle process leaves at once, so the program is adopted by init, in its own
    // session, and nothing of ours waits for it or has to reap it.
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
      }
      ::execve(argv[0], argv.data(), envp.data());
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

}  // namespace DetachedProcess
