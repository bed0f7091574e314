/*
 * Wraps another file system so that each changing step is retried while it fails only because a
 * file is in use. Each wrapped method hands `retried` a lambda that repeats the same inner call,
 * together with the paths it works on. `retried` pauses through `RetryPauses` with growing pauses
 * until the step stops being in use, the patience runs out, or the user cancels. Only the
 * `cancelAnswered_` flag carries state from one step to the next.
 */
#include "RetryingFileSystem.h"

#include <algorithm>

namespace fs {

namespace {

// Takes the text after the last slash or backslash, so both separators work on any platform; a
// path with neither comes back whole.
std::string nameOf(const std::string& path) {
  const auto at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// True when the bare name starts with kTemporaryPrefix; `rfind` at position 0 only compares the
// start.
bool isTemporary(const std::string& path) {
  return nameOf(path).rfind(kTemporaryPrefix, 0) == 0;
}

// The file a user knows among those of a step: the program's own temporaries mean nothing to
// them.
std::string shownName(const std::vector<std::string>& paths) {
  for (const std::string& path : paths)
    if (!isTemporary(path)) return nameOf(path);
  // When every path is a temporary, the first one is still shown. An empty list gives an empty
  // name.
  return paths.empty() ? std::string() : nameOf(paths.front());
}

}  // namespace

// For example, file "a.txt" with holders {"Editor","ed.exe"} and {"Viewer",""} gives "a.txt" is
// open in "Editor" (ed.exe), and in "Viewer". No holders gives empty text.
std::string RetryingFileSystem::heldText(const std::string& file,
                                         const std::vector<Holder>& holders) {
  std::string text;
  for (const Holder& holder : holders) {
    text += text.empty() ? "\"" + file + "\" is open in " : ", and in ";
    text += "\"" + holder.name + "\"";
    if (!holder.executable.empty()) text += " (" + holder.executable + ")";
  }
  return text;
}

template <class Step>
Result RetryingFileSystem::retried(const std::vector<std::string>& paths, Step step) {
  // The first try runs without any pause, so a step that succeeds or fails for another reason
  // never touches `pauses_`.
  Result result = step();
  if (!result.inUse) return result;
  const std::string file = shownName(paths);
  const std::chrono::milliseconds start = pauses_.now();
  std::chrono::milliseconds next = kFirstPause;
  bool paused = false;
  while (result.inUse) {
    const std::chrono::milliseconds waited = pauses_.now() - start;
    if (waited >= kPatience) break;
    paused = true;
    // The pause is cut so that the total wait never passes kPatience: at 9980 ms waited, a 1000 ms
    // pause becomes 20 ms.
    const bool goOn = pauses_.pause(file, waited, std::min(next, kPatience - waited));
    // A pause answering true clears the flag, so a later cancel is honoured again.
    if (goOn) {
      cancelAnswered_ = false;
    } else if (!cancelAnswered_) {
      cancelAnswered_ = true;
      pauses_.resume();
      return {Error::Cancelled, "Cancelled"};
    }
    // Pauses run 50, 100, 200, 400, 800 ms, then 1000 ms from then on.
    next = std::min(next * 2, kLongestPause);
    result = step();
  }
  // `resume` pairs with a pause that was shown, so a step that never waited does not call it.
  if (paused) pauses_.resume();
  if (result.inUse) {
    // Holders are asked of the inner system for all the step's paths, only once the wait has given
    // up.
    if (const std::string held = heldText(file, inner_.holdersOf(paths)); !held.empty())
      result.reason += ". " + held;
  }
  return result;
}

Result RetryingFileSystem::createDirectory(const std::string& path) {
  return retried({path}, [&] { return inner_.createDirectory(path); });
}

Result RetryingFileSystem::removeDirectory(const std::string& path) {
  return retried({path}, [&] { return inner_.removeDirectory(path); });
}

Result RetryingFileSystem::setHidden(const std::string& path) {
  return retried({path}, [&] { return inner_.setHidden(path); });
}

Result RetryingFileSystem::copyFile(const std::string& source, const std::string& target,
                                    const CopyProgress& progress) {
  return retried({source, target}, [&] { return inner_.copyFile(source, target, progress); });
}

Result RetryingFileSystem::copyToNew(const std::string& source, const std::string& target,
                                     const CopyProgress& progress) {
  return retried({source, target}, [&] { return inner_.copyToNew(source, target, progress); });
}

Result RetryingFileSystem::renameReplace(const std::string& from, const std::string& to) {
  return retried({from, to}, [&] { return inner_.renameReplace(from, to); });
}

Result RetryingFileSystem::renameReplaceUnflushed(const std::string& from, const std::string& to) {
  return retried({from, to}, [&] { return inner_.renameReplaceUnflushed(from, to); });
}

Result RetryingFileSystem::flushFolder(const std::string& folder) {
  return retried({folder}, [&] { return inner_.flushFolder(folder); });
}

Result RetryingFileSystem::renameFolder(const std::string& from, const std::string& to) {
  return retried({from, to}, [&] { return inner_.renameFolder(from, to); });
}

Result RetryingFileSystem::removeFile(const std::string& path) {
  return retried({path}, [&] { return inner_.removeFile(path); });
}

Result RetryingFileSystem::writeFile(const std::string& path, const std::string& data) {
  return retried({path}, [&] { return inner_.writeFile(path, data); });
}

Result RetryingFileSystem::readFile(const std::string& path, std::string& data) {
  return retried({path}, [&] { return inner_.readFile(path, data); });
}

}  // namespace fs
