/*
 * Controls Windows programs run under Wine in one prefix. find collects the user's processes of a
 * name through ProcProcessProbe, holds each by a pidfd and wraps them in WineRunningProgram, which
 * watches for their end by polling those descriptors and asks them to quit through Wine's
 * taskkill. start looks the program up in the prefix's App Paths registry keys, maps its drive
 * path to a local file through dosdevices, and launches it detached with WINEPREFIX set. Failures
 * come back as text, and an empty string means success.
 */
#include "WineProcessControl.h"

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "DetachedProcess.h"
#include "SearchPath.h"
#include "WineRegistryFile.h"

namespace {

const char* const kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// Returns a descriptor for the process, or -1 with errno set; where the headers lack the call,
// errno is ENOSYS, which find records as the unheld reason.
int pidfdOpen(int pid) {
#if defined(SYS_pidfd_open)
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// Owns the pidfds it is given and closes them when destroyed, which is why copying is deleted. A
// non-empty unheld text means processes were found but could not be held; the program then counts
// as running, and askToQuit returns that text instead of acting.
class WineRunningProgram : public RunningProgram {
public:
  WineRunningProgram(std::vector<int> pidfds, std::string name, std::string wine,
                     std::string prefix, std::string unheld)
      : pidfds_(std::move(pidfds)),
        name_(std::move(name)),
        wine_(std::move(wine)),
        prefix_(std::move(prefix)),
        unheld_(std::move(unheld)) {}
  ~WineRunningProgram() override {
    for (int fd : pidfds_) ::close(fd);
  }
  WineRunningProgram(const WineRunningProgram&) = delete;
  WineRunningProgram& operator=(const WineRunningProgram&) = delete;

  // One that could not be held runs as far as anyone can tell.
  bool running() override { return !unheld_.empty() || RunningProgram::running(); }

  // Returns empty both when there is nothing to ask and when taskkill was started; it does not
  // wait for the processes to end.
  std::string askToQuit() override {
    if (!unheld_.empty()) return unheld_;
    if (pidfds_.empty()) return {};
    if (wine_.empty()) return "Wine, which runs it, was not found (no \"wine\" on the search path)";
    // Wine's taskkill asks one process per name given, so the name goes once for each.
    std::vector<std::string> arguments = {wine_, "taskkill"};
    // For example, two held processes give the arguments: wine taskkill /im iTunes.exe /im
    // iTunes.exe.
    for (std::size_t i = 0; i < pidfds_.size(); ++i) {
      arguments.push_back("/im");
      arguments.push_back(name_);
    }
    const std::string why = DetachedProcess::start(arguments, {"WINEPREFIX=" + prefix_});
    return why.empty() ? why : "Wine could not be started (" + why + ")";
  }

protected:
  // The poll timeout is zero, so this never blocks; a result of 0 means the descriptor is not yet
  // readable, while readiness or an error drops it from the list.
  std::vector<ProcessEndSignal> stillRunning() override {
    std::vector<ProcessEndSignal> running;
    for (int fd : pidfds_) {
      pollfd p{fd, POLLIN, 0};
      // A pidfd turns readable once its process has ended.
      if (::poll(&p, 1, 0) == 0) running.push_back(fd);
    }
    return running;
  }

  void waitPlainly(const std::vector<ProcessEndSignal>& endSignals,
                   std::chrono::milliseconds upTo) override {
    std::vector<pollfd> polled;
    for (ProcessEndSignal s : endSignals) polled.push_back({static_cast<int>(s), POLLIN, 0});
    // poll takes its timeout in milliseconds as an int, so the wait is clamped to the range 0 to
    // INT_MAX; each retry after EINTR waits the full time again.
    const auto ms = std::min<long long>(upTo.count(), 0x7FFFFFFF);
    while (::poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(0, ms))) < 0 &&
           errno == EINTR) {
    }
  }

private:
  std::vector<int> pidfds_;
  std::string name_;
  std::string wine_;
  std::string prefix_;
  std::string unheld_;
};

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

WineProcessControl::WineProcessControl(std::string prefix, std::string wine,
                                       std::string procFolder)
    : prefix_(std::move(prefix)), wine_(std::move(wine)), processes_(std::move(procFolder)) {}

// Tries wine and then wine64 on the search path, then the fixed /usr/lib/wine/wine64 if that can
// be executed; returns empty when none is found.
std::string WineProcessControl::findWine(const std::string& searchPath) {
  for (const char* name : {"wine", "wine64"})
    if (std::string found = SearchPath::find(searchPath, name); !found.empty())
      return found;
  const std::string debian = "/usr/lib/wine/wine64";
  return ::access(debian.c_str(), X_OK) == 0 ? debian : std::string();
}

std::unique_ptr<RunningProgram> WineProcessControl::find(const std::string& executableName) {
  std::vector<int> pidfds;
  std::string unheld;
  for (int pid : processes_.find(executableName, true)) {
    const int fd = pidfdOpen(pid);
    if (fd < 0) {
      // ESRCH means the process ended after the scan, which is no failure; of the other errors,
      // only the first is kept.
      if (errno != ESRCH && unheld.empty())
        unheld = std::string("this system cannot wait for it to end (") + std::strerror(errno) + ")";
      continue;
    }
    // The number may have passed to another process between the look and the open.
    if (!processes_.runs(pid, executableName)) {
      ::close(fd);
      continue;
    }
    pidfds.push_back(fd);
  }
  // Always returns an object, never null, even when no process was found.
  return std::make_unique<WineRunningProgram>(std::move(pidfds), executableName, wine_, prefix_,
                                              std::move(unheld));
}

// Looks in the user hive first, then in the machine hive, then in the machine's Wow6432Node view,
// and returns the first non-empty default value.
std::string WineProcessControl::registeredProgram(const std::string& executableName) const {
  const std::string key = kAppPaths + executableName;
  for (const auto& [file, path] :
       {std::pair{"/user.reg", key}, std::pair{"/system.reg", key},
        std::pair{"/system.reg", "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\"
                                 "App Paths\\" + executableName}}) {
    std::optional<std::string> program = WineRegistryFile::defaultText(prefix_ + file, path);
    if (!program) continue;
    // A registration may quote its path.
    if (program->size() >= 2 && program->front() == '"' && program->back() == '"')
      *program = program->substr(1, program->size() - 2);
    if (!program->empty()) return *program;
  }
  return {};
}

// Maps a path such as C:\Program Files\iTunes\iTunes.exe to <prefix>/dosdevices/c:/Program
// Files/iTunes/iTunes.exe. Each part is first tried as written; when it is not there, its folder
// is listed to find a name that matches when case is ignored. Returns empty if any part can't be
// found.
std::string WineProcessControl::unixPath(const std::string& windowsPath) const {
  // Only drive paths of the form "X:\" are accepted; relative paths and shorter text give empty.
  if (windowsPath.size() < 3 || windowsPath[1] != ':' || windowsPath[2] != '\\') return {};
  std::string at = prefix_ + "/dosdevices/" + lower(windowsPath.substr(0, 2));
  std::size_t from = 3;
  while (from < windowsPath.size()) {
    std::size_t to = windowsPath.find('\\', from);
    if (to == std::string::npos) to = windowsPath.size();
    const std::string name = windowsPath.substr(from, to - from);
    from = to + 1;
    // Doubled or trailing backslashes give empty parts, which are skipped.
    if (name.empty()) continue;
    struct stat st {};
    if (::stat((at + "/" + name).c_str(), &st) == 0) {
      at += "/" + name;
      continue;
    }
    DIR* dir = ::opendir(at.c_str());
    if (!dir) return {};
    std::string match;
    while (const dirent* entry = ::readdir(dir))
      if (lower(entry->d_name) == lower(name)) {
        match = entry->d_name;
        break;
      }
    ::closedir(dir);
    if (match.empty()) return {};
    at += "/" + match;
  }
  return at;
}

std::string WineProcessControl::start(const std::string& executableName, const std::string&) {
  const std::string program = registeredProgram(executableName);
  if (program.empty())
    return "it is not installed (no program \"" + executableName +
           "\" is registered in the Wine prefix \"" + prefix_ + "\")";
  const std::string file = unixPath(program);
  if (file.empty() || !isFile(file))
    return "the program registered as \"" + executableName + "\", \"" + program +
           "\", is not there";
  if (wine_.empty()) return "Wine was not found (no \"wine\" on the search path)";
  // Wine is given the Windows path, while the working folder is the program's local folder; for
  // example, .../iTunes/iTunes.exe runs in .../iTunes.
  const std::string why = DetachedProcess::start({wine_, program}, {"WINEPREFIX=" + prefix_},
                                                 file.substr(0, file.rfind('/')));
  return why.empty() ? why : "Wine could not be started (" + why + ")";
}
