/*
 * Routes each file-changing call through step, which numbers and logs it. Depending on the step
 * numbers set beforehand, step then lets the call through, fails it before or after doing it,
 * holds it as in use for a set number of tries, or crashes there. Each call supplies two actions:
 * the real call to the inner file system, and what a crash at that moment leaves on disk.
 */
#include "StepFaultFileSystem.h"

#include "Locations.h"

template <class Call, class Torn>
fs::Result StepFaultFileSystem::step(const std::string& what, Call call, Torn torn) {
  auto held = [] {
    fs::Result r{fs::Error::AccessDenied, kHeldReason};
    r.inUse = true;
    return r;
  };
  // A hold has begun and the same operation arrives again at the held step number, so it is a
  // retry, not a new step. With holdAt(3, 2), the first try at step 3 is held and the second is
  // held too (1 < 2). The third runs the call, leaving heldTries_ at 3; with kForever the call
  // never runs.
  if (heldTries_ > 0 && steps_ == holdStep_ && log_.back() == what) {
    // The held step again.
    if (heldTries_++ < holdTries_) return held();
    return call();
  }
  ++steps_;
  log_.push_back(what);
  // The crash is checked before hold and failure, so it wins when they share a step. steps_ is
  // raised before any comparison, so a step number of 0 never matches. crashed_ is set before the
  // torn action and the throw.
  if (steps_ == crashStep_) {
    crashed_ = true;
    torn();
    throw SimulatedCrash{};
  }
  // A holdAt with zero tries holds nothing.
  if (steps_ == holdStep_ && holdTries_ > 0) {
    heldTries_ = 1;
    return held();
  }
  if (steps_ != failStep_) return call();
  failed_ = true;
  // The real call's own result is ignored, and the step still answers the injected failure.
  if (fault_ == Fault::After) call();
  return {fs::Error::Other, kReason};
}

void StepFaultFileSystem::leaveHalf(const std::string& source, const std::string& path) {
  std::string data;
  // This happens only when the source can be read; a 7-byte source leaves its first 3 bytes. The
  // write's result is ignored.
  if (inner_.readFile(source, data)) inner_.writeFile(path, data.substr(0, data.size() / 2));
}

fs::Result StepFaultFileSystem::createDirectory(const std::string& path) {
  return step("createDirectory " + path, [&] { return inner_.createDirectory(path); }, [] {});
}

fs::Result StepFaultFileSystem::removeDirectory(const std::string& path) {
  return step("removeDirectory " + path, [&] { return inner_.removeDirectory(path); }, [] {});
}

fs::Result StepFaultFileSystem::setHidden(const std::string& path) {
  return step("setHidden " + path, [&] { return inner_.setHidden(path); }, [] {});
}

// A real copy writes a temporary beside its target; a crash leaves it there.
fs::Result StepFaultFileSystem::copyFile(const std::string& source, const std::string& target,
                                         const fs::CopyProgress& progress) {
  return step(
      "copyFile " + source + " -> " + target,
      [&] { return inner_.copyFile(source, target, progress); },
      [&] {
        leaveHalf(source, Locations::inFolder(Locations::folderOf(target),
                                              std::string(fs::kTemporaryPrefix) + "copy-crash"));
      });
}

fs::Result StepFaultFileSystem::copyToNew(const std::string& source, const std::string& target,
                                          const fs::CopyProgress& progress) {
  // Unlike copyFile, a crash here leaves the half copy at the target itself.
  return step(
      "copyToNew " + source + " -> " + target,
      [&] { return inner_.copyToNew(source, target, progress); },
      [&] { leaveHalf(source, target); });
}

fs::Result StepFaultFileSystem::renameFolder(const std::string& from, const std::string& to) {
  return step("renameFolder " + from + " -> " + to,
              [&] { return inner_.renameFolder(from, to); }, [] {});
}

fs::Result StepFaultFileSystem::renameReplace(const std::string& from, const std::string& to) {
  return step("renameReplace " + from + " -> " + to,
              [&] { return inner_.renameReplace(from, to); }, [] {});
}

fs::Result StepFaultFileSystem::renameReplaceUnflushed(const std::string& from,
                                                       const std::string& to) {
  return step("renameReplaceUnflushed " + from + " -> " + to,
              [&] { return inner_.renameReplaceUnflushed(from, to); }, [] {});
}

fs::Result StepFaultFileSystem::flushFolder(const std::string& folder) {
  return step("flushFolder " + folder, [&] { return inner_.flushFolder(folder); }, [] {});
}

fs::Result StepFaultFileSystem::removeFile(const std::string& path) {
  return step("removeFile " + path, [&] { return inner_.removeFile(path); }, [] {});
}

fs::Result StepFaultFileSystem::writeFile(const std::string& path, const std::string& data) {
  return step(
      "writeFile " + path, [&] { return inner_.writeFile(path, data); },
      [&] {
        // A crashed write leaves half its data in a file named with the temporary prefix beside
        // the path, and the path itself is not written.
        inner_.writeFile(Locations::inFolder(Locations::folderOf(path),
                                             std::string(fs::kTemporaryPrefix) + "write-crash"),
                         data.substr(0, data.size() / 2));
      });
}

fs::Result StepFaultFileSystem::readFile(const std::string& path, std::string& data) {
  return step("readFile " + path, [&] { return inner_.readFile(path, data); }, [] {});
}
