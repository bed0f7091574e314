#pragma once

#include <set>
#include <string>

#include "files/FileSystem.h"

// The files layer over the Win32 ANSI file calls. Paths are the program's own, with "\"
// separators, and go to the system unchanged. A leading dot hides nothing on Windows, so a file
// carries the hidden attribute while it has one of the program's temporary names.
class Win32FileSystem : public fs::FileSystem {
public:
  // How a file is copied: with Windows' own copy (CopyFileExW, which brings what Windows does
  // for its copies: block cloning on ReFS and Dev Drive, a copy made by the server on a network
  // folder), or chunk by chunk by the program itself. Automatic takes Windows' own where it
  // reports progress (not under Wine).
  enum class Copier { Automatic, System, Own };
  explicit Win32FileSystem(Copier copier = Copier::Automatic);

  std::vector<fs::DirEntry> findEntries(const std::string& searchPath) override;
  fs::EntryKind kindOf(const std::string& path) override;
  fs::Result createDirectory(const std::string& path) override;
  fs::Result removeDirectory(const std::string& path) override;
  fs::Result setHidden(const std::string& path) override;
  fs::Result canReplace(const std::string& path) override;
  std::string shownPath(const std::string& path) override { return path; }
  fs::Result copyFile(const std::string& source, const std::string& target,
                      const fs::CopyProgress& progress = {}) override;
  fs::Result copyToNew(const std::string& source, const std::string& target,
                       const fs::CopyProgress& progress = {}) override;
  fs::Result renameReplace(const std::string& from, const std::string& to) override;
  fs::Result renameFolder(const std::string& from, const std::string& to) override;
  fs::Result removeFile(const std::string& path) override;
  fs::Result writeFile(const std::string& path, const std::string& data) override;
  fs::Result readFile(const std::string& path, std::string& data) override;
  fs::Result readStart(const std::string& path, std::size_t most, std::string& data,
                       std::uint64_t& size) override;
  std::uint64_t fileSize(const std::string& path) override;
  std::optional<LocalTime> modifiedTime(const std::string& path) override;
  std::string resolvedPath(const std::string& path) override;
  std::string nameFromUtf16(const std::u16string& name) override;
  // Asks the Restart Manager (rstrtmgr.dll, loaded when asked) which programs have the files
  // open.
  std::vector<fs::Holder> holdersOf(const std::vector<std::string>& paths) override;

private:
  fs::Result systemCopy(const std::string& source, const std::string& target,
                        const fs::CopyProgress& progress);
  fs::Result ownCopy(const std::string& source, const std::string& target,
                     const fs::CopyProgress& progress);

  Copier copier_;
  // Files that were hidden already when a rename gave them a temporary name: they stay hidden
  // when they get an ordinary name back.
  std::set<std::string> hiddenBefore_;
};
