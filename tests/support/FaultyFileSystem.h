/*
 * Wraps a real fs::FileSystem so tests can make chosen operations fail. Most calls go through run,
 * which logs "operation path", or "operation source -> target" for copies and renameReplace. It
 * then returns the first fault whose operation matches and whose pathEnd ends the path; otherwise
 * it forwards to the inner system. findEntries is logged but never faulted, and kindOf, shownPath,
 * fileSize, modifiedTime, resolvedPath and nameFromUtf16 are neither logged nor faulted. Tests add
 * faults with failOn, act, then read calls or callsOf.
 */
#pragma once

#include <string>
#include <vector>

#include "files/FileSystem.h"

// Passes every call to a real file system, except the ones a test has marked to fail: a fault
// names an operation and the end of the path it fails for, and answers its result instead of
// doing anything. Every call is recorded as "operation path" (copies as "operation source ->
// target").
class FaultyFileSystem : public fs::FileSystem {
public:
  // Holds the inner file system by reference, so it must outlive this object.
  explicit FaultyFileSystem(fs::FileSystem& inner) : inner_(inner) {}

  struct Fault {
    std::string operation;  // "copyFile", "createDirectory", "removeDirectory", "removeFile", ...
    std::string pathEnd;    // the target's (or only path's) last characters
    // Returned as it is, in place of the inner call's result.
    fs::Result result;
  };
  std::vector<Fault> faults;
  std::vector<std::string> calls;

  void failOn(const std::string& operation, const std::string& pathEnd, fs::Error error,
              const std::string& reason) {
    // Appended at the end, and run takes the first match, so an earlier fault for the same
    // operation and path end wins over this one.
    faults.push_back({operation, pathEnd, fs::Result{error, reason}});
  }
  // The calls of one operation, in order.
  std::vector<std::string> callsOf(const std::string& operation) const {
    std::vector<std::string> out;
    for (const std::string& call : calls)
      if (call.compare(0, operation.size() + 1, operation + " ") == 0)
        out.push_back(call.substr(operation.size() + 1));
    return out;
  }

  std::vector<fs::DirEntry> findEntries(const std::string& searchPath) override {
    calls.push_back("findEntries " + searchPath);
    return inner_.findEntries(searchPath);
  }
  fs::EntryKind kindOf(const std::string& path) override { return inner_.kindOf(path); }
  std::string shownPath(const std::string& path) override { return inner_.shownPath(path); }
  fs::Result createDirectory(const std::string& path) override {
    return run("createDirectory", path, [&] { return inner_.createDirectory(path); });
  }
  fs::Result renameFolder(const std::string& from, const std::string& to) override {
    // Logged and matched by the old name only, unlike renameReplace, which is matched on its
    // target.
    return run("renameFolder", from, [&] { return inner_.renameFolder(from, to); });
  }
  fs::Result removeDirectory(const std::string& path) override {
    return run("removeDirectory", path, [&] { return inner_.removeDirectory(path); });
  }
  fs::Result setHidden(const std::string& path) override {
    return run("setHidden", path, [&] { return inner_.setHidden(path); });
  }
  fs::Result canReplace(const std::string& path) override {
    return run("canReplace", path, [&] { return inner_.canReplace(path); });
  }
  fs::Result copyFile(const std::string& source, const std::string& target,
                      const fs::CopyProgress& progress = {}) override {
    // Matched on the target, so a fault names the copy's destination, not its source.
    return run(
        "copyFile", target, [&] { return inner_.copyFile(source, target, progress); }, source);
  }
  fs::Result copyToNew(const std::string& source, const std::string& target,
                       const fs::CopyProgress& progress = {}) override {
    return run(
        "copyToNew", target, [&] { return inner_.copyToNew(source, target, progress); }, source);
  }
  fs::Result renameReplace(const std::string& from, const std::string& to) override {
    return run(
        "renameReplace", to, [&] { return inner_.renameReplace(from, to); }, from);
  }
  fs::Result removeFile(const std::string& path) override {
    return run("removeFile", path, [&] { return inner_.removeFile(path); });
  }
  fs::Result writeFile(const std::string& path, const std::string& data) override {
    return run("writeFile", path, [&] { return inner_.writeFile(path, data); });
  }
  fs::Result readFile(const std::string& path, std::string& data) override {
    // On a fault the inner read never runs, so data keeps whatever the caller had in it.
    return run("readFile", path, [&] { return inner_.readFile(path, data); });
  }
  fs::Result readStart(const std::string& path, std::size_t most, std::string& data,
                       std::uint64_t& size) override {
    return run("readStart", path, [&] { return inner_.readStart(path, most, data, size); });
  }
  std::uint64_t fileSize(const std::string& path) override { return inner_.fileSize(path); }
  std::optional<LocalTime> modifiedTime(const std::string& path) override {
    return inner_.modifiedTime(path);
  }
  std::string resolvedPath(const std::string& path) override { return inner_.resolvedPath(path); }
  std::string nameFromUtf16(const std::u16string& name) override {
    return inner_.nameFromUtf16(name);
  }

private:
  template <class Call>
  fs::Result run(const std::string& operation, const std::string& path, Call call,
                 const std::string& from = {}) {
    // Logged before the fault check, so failed calls also show up in calls.
    calls.push_back(operation + " " + (from.empty() ? path : from + " -> " + path));
    // Suffix match: pathEnd "a.itl" matches "/m/a.itl"; an empty pathEnd matches every path of
    // that operation. The size check keeps the compare position from underflowing.
    for (const Fault& f : faults)
      if (f.operation == operation && path.size() >= f.pathEnd.size() &&
          path.compare(path.size() - f.pathEnd.size(), f.pathEnd.size(), f.pathEnd) == 0)
        return f.result;
    // Only a call with no matching fault reaches the inner system, so a faulted call changes
    // nothing on disk.
    return call();
  }

  fs::FileSystem& inner_;
};
