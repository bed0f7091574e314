#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "files/FileSystem.h"

namespace fs {

// How a step that another program's open file holds up waits before it is tried again: the
// time, and a pause that can show what it waits for and can be cancelled. Tests give one that
// only pretends to wait.
class RetryPauses {
public:
  virtual ~RetryPauses() = default;
  // A monotonic time, from any origin.
  virtual std::chrono::milliseconds now() = 0;
  // Waits for `pause`, `waited` into a wait for `file` (its bare name). Answers false once the
  // user has asked to cancel; the whole pause is waited all the same.
  virtual bool pause(const std::string& file, std::chrono::milliseconds waited,
                     std::chrono::milliseconds pause) = 0;
  // The step that was waited for has ended, however.
  virtual void resume() = 0;
};

// Passes every call to another file system, and tries a step again, the same step, as long as it
// fails only because another program has a file open (Result::inUse): the pauses grow from
// 50 ms to 1 s, for at most 10 s in all. Any other failure is answered at once. A step cancelled
// while it waits answers Cancelled and has done nothing; one that gives up answers the last
// failure, naming the program that holds the file where the system can tell.
class RetryingFileSystem : public FileSystem {
public:
  static constexpr std::chrono::milliseconds kFirstPause{50};
  static constexpr std::chrono::milliseconds kLongestPause{1000};
  static constexpr std::chrono::milliseconds kPatience{10000};

  RetryingFileSystem(FileSystem& inner, RetryPauses& pauses) : inner_(inner), pauses_(pauses) {}

  std::vector<DirEntry> findEntries(const std::string& searchPath) override {
    return inner_.findEntries(searchPath);
  }
  EntryKind kindOf(const std::string& path) override { return inner_.kindOf(path); }
  Result canReplace(const std::string& path) override { return inner_.canReplace(path); }
  std::uint64_t fileSize(const std::string& path) override { return inner_.fileSize(path); }
  std::optional<LocalTime> modifiedTime(const std::string& path) override {
    return inner_.modifiedTime(path);
  }
  // Not waited for: a header read only for what is shown or asked of a file, whose holder the
  // copy itself waits out and names.
  Result readStart(const std::string& path, std::size_t most, std::string& data,
                   std::uint64_t& size) override {
    return inner_.readStart(path, most, data, size);
  }
  std::string shownPath(const std::string& path) override { return inner_.shownPath(path); }
  std::string resolvedPath(const std::string& path) override { return inner_.resolvedPath(path); }
  std::string nameFromUtf16(const std::u16string& name) override {
    return inner_.nameFromUtf16(name);
  }
  std::vector<Holder> holdersOf(const std::vector<std::string>& paths) override {
    return inner_.holdersOf(paths);
  }

  Result createDirectory(const std::string& path) override;
  Result removeDirectory(const std::string& path) override;
  Result setHidden(const std::string& path) override;
  Result copyFile(const std::string& source, const std::string& target,
                  const CopyProgress& progress = {}) override;
  Result copyToNew(const std::string& source, const std::string& target,
                   const CopyProgress& progress = {}) override;
  Result renameReplace(const std::string& from, const std::string& to) override;
  Result renameReplaceUnflushed(const std::string& from, const std::string& to) override;
  Result flushFolder(const std::string& folder) override;
  Result renameFolder(const std::string& from, const std::string& to) override;
  Result removeFile(const std::string& path) override;
  Result writeFile(const std::string& path, const std::string& data) override;
  Result readFile(const std::string& path, std::string& data) override;

  // The sentence a failure that gave up ends with: `"<file>" is open in "<name>" (<exe>)`, for
  // each program that holds it; empty when none is known.
  static std::string heldText(const std::string& file, const std::vector<Holder>& holders);

private:
  // paths: the files the step works on, the first the one shown while waiting.
  template <class Step>
  Result retried(const std::vector<std::string>& paths, Step step);

  FileSystem& inner_;
  RetryPauses& pauses_;
  // A cancel has been answered: what follows (putting things back) waits its whole time rather
  // than stop again, until a pause answers that nobody cancels.
  bool cancelAnswered_ = false;
};

}  // namespace fs
