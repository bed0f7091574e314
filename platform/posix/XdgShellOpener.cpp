/*
 * Opens a file or web address with the xdg-open found on the given search path. It first checks
 * the verb and that a local file exists, then hands the start to DetachedProcess and passes its
 * answer on.
 */
#include "XdgShellOpener.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "DetachedProcess.h"
#include "SearchPath.h"

XdgShellOpener::XdgShellOpener(std::string searchPath) : searchPath_(std::move(searchPath)) {}

std::string XdgShellOpener::program() const { return SearchPath::find(searchPath_, "xdg-open"); }

std::string XdgShellOpener::argumentFor(const std::string& file) {
  // Anything containing "://" counts as a web address and is passed unchanged.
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
  // An empty operation counts as "open"; any other verb is refused before xdg-open is looked for.
  if (!operation.empty() && operation != "open")
    return "xdg-open cannot \"" + operation + "\" anything, it only opens";
  std::string path = program();
  if (path.empty()) return kNoXdgOpen;
  std::string argument = argumentFor(file);
  // xdg-open would find a missing file too, but after we stopped waiting for it, with nobody
  // to tell.
  if (file.find("://") == std::string::npos) {
    struct stat st {};
    // A missing or unreachable file is answered with the system's error text.
    if (::stat(argument.c_str(), &st) != 0) return std::strerror(errno);
  }
  return DetachedProcess::start({path, argument});
}
