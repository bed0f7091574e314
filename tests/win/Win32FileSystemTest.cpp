// The files layer against the real Win32 calls: what only Windows has (attributes, sharing
// modes, FILETIME) and the copy's promise never to leave a torn or half-replaced target.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include <thread>

#include "CaseNames.h"
#include "FolderNames.h"
#include "SearchMaskCases.h"
#include "ShownRetryPauses.h"
#include "TempDir.h"
#include "WinTestSupport.h"
#include "files/RetryingFileSystem.h"
#include "win32/Win32FileSystem.h"

namespace {

// A handle that another program holds on a file, released at the end of the test.
struct Held {
  explicit Held(const std::string& path) : handle(holdExclusively(path)) {}
  ~Held() { CloseHandle(handle); }
  HANDLE handle;
};

class Win32FileSystemTest : public ::testing::Test {
public:
  std::string at(const std::string& name) const { return dir.programPath() + "\\" + name; }
  void put(const std::string& name, const std::string& text) { writeText(dir.path() / name, text); }
  std::string content(const std::string& name) const { return readText(dir.path() / name); }
  std::vector<std::string> names() const { return namesIn(dir.programPath()); }

protected:
  TempDir dir;
  Win32FileSystem files;
};

// Compares file contents without printing megabytes when they differ.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, first difference at byte " << at;
}

std::string pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

TEST_F(Win32FileSystemTest, ListsEveryEntryHiddenAndSystemOnesToo) {
  put("plain.txt", "p");
  put("hidden.dat", "h");
  put("system.dat", "s");
  put("readonly.txt", "r");
  ASSERT_TRUE(SetFileAttributesA(at("hidden.dat").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA(at("system.dat").c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesA(at("readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateDirectoryA(at("folder").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(at("hidden folder").c_str(), nullptr));
  ASSERT_TRUE(SetFileAttributesA(at("hidden folder").c_str(), FILE_ATTRIBUTE_HIDDEN));

  std::set<std::string> seen, folders;
  for (const fs::DirEntry& e : files.findEntries(at("*.*"))) {
    EXPECT_TRUE(seen.insert(e.name).second) << "listed twice: " << e.name;
    if (e.isDirectory) folders.insert(e.name);
  }
  EXPECT_EQ(seen, (std::set<std::string>{".", "..", "plain.txt", "hidden.dat", "system.dat",
                                         "readonly.txt", "folder", "hidden folder"}));
  EXPECT_EQ(folders, (std::set<std::string>{".", "..", "folder", "hidden folder"}));
}

// The table the Linux files layer is held to, against FindFirstFile itself.
class Win32SearchMask : public Win32FileSystemTest,
                        public ::testing::WithParamInterface<SearchMaskCase> {};

TEST_P(Win32SearchMask, ListsTheNamesItMatches) {
  for (const std::string& name : kSearchMaskFolder) put(name, name);
  // Wine lists in the order of the folder underneath, so only the names are compared here.
  std::set<std::string> got;
  for (const fs::DirEntry& e : files.findEntries(at(GetParam().mask)))
    if (e.name != "." && e.name != "..") got.insert(e.name);
  EXPECT_EQ(got, std::set<std::string>(GetParam().listed.begin(), GetParam().listed.end()));
}

INSTANTIATE_TEST_SUITE_P(Masks, Win32SearchMask, ::testing::ValuesIn(kSearchMaskCases), WhatName());

TEST_F(Win32FileSystemTest, ListingAMissingFolderOrAFileYieldsNothing) {
  put("file.txt", "x");
  EXPECT_TRUE(files.findEntries(at("missing\\*.*")).empty());
  EXPECT_TRUE(files.findEntries(at("file.txt\\*.*")).empty());
}

TEST_F(Win32FileSystemTest, TellsFilesFoldersAndMissingPathsApart) {
  put("file.txt", "x");
  ASSERT_TRUE(CreateDirectoryA(at("folder").c_str(), nullptr));
  EXPECT_EQ(files.kindOf(at("file.txt")), fs::EntryKind::File);
  EXPECT_EQ(files.kindOf(at("folder")), fs::EntryKind::Directory);
  EXPECT_EQ(files.kindOf(at("missing")), fs::EntryKind::Missing);
  EXPECT_EQ(files.kindOf(at("missing\\file.txt")), fs::EntryKind::Missing);
}

TEST_F(Win32FileSystemTest, CreatesAndRemovesOneFolderLevel) {
  ASSERT_TRUE(files.createDirectory(at("new")).ok());
  EXPECT_TRUE(files.isDirectory(at("new")));
  EXPECT_EQ(files.createDirectory(at("new")).error, fs::Error::Exists);
  EXPECT_EQ(files.createDirectory(at("missing\\new")).error, fs::Error::NotFound);
  EXPECT_FALSE(files.exists(at("missing")));

  put("new\\inside.txt", "x");
  EXPECT_FALSE(files.removeDirectory(at("new")).ok());
  EXPECT_TRUE(files.isDirectory(at("new")));
  ASSERT_TRUE(files.removeFile(at("new\\inside.txt")).ok());
  EXPECT_TRUE(files.removeDirectory(at("new")).ok());
  EXPECT_FALSE(files.exists(at("new")));
}

// Hiding adds the attribute and keeps the others; the entry is still listed.
TEST_F(Win32FileSystemTest, HidesAFolderOrAFileKeepingItsOtherAttributes) {
  ASSERT_TRUE(CreateDirectoryA(at("kept").c_str(), nullptr));
  put("notes.txt", "n");
  ASSERT_TRUE(SetFileAttributesA(at("notes.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  for (const char* name : {"kept", "notes.txt"}) {
    SCOPED_TRACE(name);
    const DWORD before = GetFileAttributesA(at(name).c_str());
    ASSERT_EQ(before & FILE_ATTRIBUTE_HIDDEN, 0u);
    ASSERT_TRUE(files.setHidden(at(name)).ok());
    EXPECT_EQ(GetFileAttributesA(at(name).c_str()), before | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(files.setHidden(at(name)).ok()) << "hiding again changes nothing";
  }
  EXPECT_TRUE(files.isDirectory(at("kept")));
  EXPECT_EQ(names(), (std::vector<std::string>{"kept", "notes.txt"}));
  EXPECT_EQ(files.setHidden(at("missing")).error, fs::Error::NotFound);
  SetFileAttributesA(at("notes.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A leading dot hides nothing on Windows (a Wine prefix shows dot files only with ShowDotFiles
// set, as scripts/test-windows sets it): the program's temporaries carry the hidden attribute
// while they have their temporary names, and lose it with them.
class Win32TemporariesTest : public Win32FileSystemTest {
protected:
  void SetUp() override {
    put(".probe", "p");
    ASSERT_FALSE(hidden(".probe")) << "the Wine prefix hides dot files itself (ShowDotFiles)";
    DeleteFileA(at(".probe").c_str());
  }
  bool hidden(const std::string& name) const {
    const DWORD attributes = GetFileAttributesA(at(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
  }
  // The program's temporaries now in the folder, and whether each is hidden.
  std::vector<std::pair<std::string, bool>> temporaries() const {
    std::vector<std::pair<std::string, bool>> found;
    for (const std::string& name : names())
      if (name.rfind(fs::kTemporaryPrefix, 0) == 0) found.emplace_back(name, hidden(name));
    return found;
  }
};

TEST_F(Win32TemporariesTest, AreHiddenWhileTheyHaveTheirNames) {
  const std::string staged = ".molvane-0123456789abcdef-0.new";
  const std::string aside = ".molvane-0123456789abcdef-0.old";
  put("source.itl", "new content");
  put("target.itl", "old content");

  // Staged beside its target, then renamed over it: shown once it has the target's name.
  ASSERT_TRUE(files.copyToNew(at("source.itl"), at(staged)).ok());
  EXPECT_TRUE(hidden(staged));
  // The old content moved aside and back, as an undone switch does.
  ASSERT_TRUE(files.renameReplace(at("target.itl"), at(aside)).ok());
  EXPECT_TRUE(hidden(aside));
  ASSERT_TRUE(files.renameReplace(at(staged), at("target.itl")).ok());
  EXPECT_FALSE(hidden("target.itl"));
  EXPECT_EQ(content("target.itl"), "new content");
  ASSERT_TRUE(files.renameReplace(at(aside), at("target.itl")).ok());
  EXPECT_FALSE(hidden("target.itl"));
  EXPECT_EQ(content("target.itl"), "old content");

  // A file the user hid stays hidden after its round trip.
  put("secret.itl", "s");
  ASSERT_TRUE(SetFileAttributesA(at("secret.itl").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(files.renameReplace(at("secret.itl"), at(aside)).ok());
  ASSERT_TRUE(files.renameReplace(at(aside), at("secret.itl")).ok());
  EXPECT_TRUE(hidden("secret.itl"));

  // A record written whole keeps the attribute as long as its name is a temporary's.
  ASSERT_TRUE(files.writeFile(at(".molvane-switch"), "journal").ok());
  EXPECT_TRUE(hidden(".molvane-switch"));
  ASSERT_TRUE(files.writeFile(at("notes.txt"), "plain").ok());
  EXPECT_FALSE(hidden("notes.txt"));
}

// A copy with replacement stages its data under a temporary name too: hidden while it is
// written, and the copy itself is not.
TEST_F(Win32TemporariesTest, ACopysOwnTemporaryIsHiddenWhileTheDataIsWritten) {
  put("source.bin", pattern(600 * 1024));
  put("target.bin", "old");
  std::vector<std::pair<std::string, bool>> seen;
  ASSERT_TRUE(files
                  .copyFile(at("source.bin"), at("target.bin"),
                            [&](std::uint64_t) {
                              if (seen.empty()) seen = temporaries();
                              return true;
                            })
                  .ok());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].second) << seen[0].first;
  EXPECT_FALSE(hidden("target.bin"));
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(Win32FileSystemTest, CopyReplacesTheTargetWithDataAndModificationTime) {
  // Larger than one copy chunk, with zero bytes in it.
  const std::string data = pattern(700 * 1024 + 13);
  put("source.bin", data);
  put("target.bin", "old target");
  const std::uint64_t long_ago = 125911584000000000ull;  // 2000-01-01
  setWriteTime(at("source.bin"), long_ago);

  std::uint64_t reported = 0;
  const fs::Result r = files.copyFile(at("source.bin"), at("target.bin"), [&](std::uint64_t done) {
    EXPECT_GT(done, reported);
    reported = done;
    return true;
  });
  ASSERT_TRUE(r.ok()) << r.reason;
  EXPECT_TRUE(sameBytes(content("target.bin"), data));
  EXPECT_EQ(writeTime(at("target.bin")), long_ago);
  EXPECT_EQ(reported, data.size());
  EXPECT_TRUE(sameBytes(content("source.bin"), data));
  EXPECT_EQ(names(), (std::vector<std::string>{"source.bin", "target.bin"}));
}

TEST_F(Win32FileSystemTest, CopyCreatesAMissingTargetAndCopiesAnEmptyFile) {
  put("empty", "");
  ASSERT_TRUE(files.copyFile(at("empty"), at("copy")).ok());
  EXPECT_EQ(content("copy"), "");
  EXPECT_EQ(names(), (std::vector<std::string>{"copy", "empty"}));
}

// Every way a copy can fail leaves the target as it was and no temporary behind.
struct CopyFailure {
  const char* what;
  // Arranges the failure; answers the handle another program holds, if any.
  std::function<std::unique_ptr<Held>(Win32FileSystemTest&)> arrange;
  const char* source;
  const char* target;
  fs::Error expected;
};

void PrintTo(const CopyFailure& c, std::ostream* os) { *os << c.what; }

class Win32CopyFailureTest : public Win32FileSystemTest,
                             public ::testing::WithParamInterface<CopyFailure> {};

const CopyFailure kCopyFailures[] = {
    {"missing source", [](auto&) { return nullptr; }, "missing.bin", "target.bin",
     fs::Error::NotFound},
    {"folder as source",
     [](Win32FileSystemTest& t) {
       CreateDirectoryA(t.at("folder").c_str(), nullptr);
       return nullptr;
     },
     "folder", "target.bin", fs::Error::IsDirectory},
    {"target folder missing", [](auto&) { return nullptr; }, "source.bin", "missing\\target.bin",
     fs::Error::NotFound},
    {"read-only target",
     [](Win32FileSystemTest& t) {
       SetFileAttributesA(t.at("target.bin").c_str(), FILE_ATTRIBUTE_READONLY);
       return nullptr;
     },
     "source.bin", "target.bin", fs::Error::AccessDenied},
    {"target held open without sharing",
     [](Win32FileSystemTest& t) { return std::make_unique<Held>(t.at("target.bin")); },
     "source.bin", "target.bin", fs::Error::AccessDenied},
    {"source held open without sharing",
     [](Win32FileSystemTest& t) { return std::make_unique<Held>(t.at("source.bin")); },
     "source.bin", "target.bin", fs::Error::AccessDenied},
};

TEST_P(Win32CopyFailureTest, LeavesTheTargetAndNoTemporary) {
  const CopyFailure& c = GetParam();
  put("source.bin", pattern(300 * 1024));
  put("target.bin", "the target as it was");
  std::unique_ptr<Held> held = c.arrange(*this);
  const std::vector<std::string> before = names();

  const fs::Result r = files.copyFile(at(c.source), at(c.target));
  held.reset();

  EXPECT_EQ(r.error, c.expected) << r.reason;
  EXPECT_FALSE(r.reason.empty());
  EXPECT_TRUE(sameBytes(content("target.bin"), "the target as it was"));
  EXPECT_EQ(names(), before);
  SetFileAttributesA(at("target.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(EveryCause, Win32CopyFailureTest, ::testing::ValuesIn(kCopyFailures),
                         WhatName());

TEST_F(Win32FileSystemTest, ACancelledCopyLeavesTheTargetAndNoTemporary) {
  put("source.bin", pattern(600 * 1024));
  put("target.bin", "kept");
  const fs::Result r =
      files.copyFile(at("source.bin"), at("target.bin"), [](std::uint64_t) { return false; });
  EXPECT_EQ(r.error, fs::Error::Cancelled);
  EXPECT_EQ(content("target.bin"), "kept");
  EXPECT_EQ(names(), (std::vector<std::string>{"source.bin", "target.bin"}));
}

TEST_F(Win32FileSystemTest, CopyToNewNeverReplacesAnExistingFile) {
  put("source.bin", "new data");
  put("taken.bin", "already here");
  const std::uint64_t long_ago = 125911584000000000ull;
  setWriteTime(at("source.bin"), long_ago);

  EXPECT_EQ(files.copyToNew(at("source.bin"), at("taken.bin")).error, fs::Error::Exists);
  EXPECT_EQ(content("taken.bin"), "already here");

  ASSERT_TRUE(files.copyToNew(at("source.bin"), at("fresh.bin")).ok());
  EXPECT_EQ(content("fresh.bin"), "new data");
  EXPECT_EQ(writeTime(at("fresh.bin")), long_ago);
}

// Windows' own copy, which the program takes where the system reports its progress, keeps the
// promises of the program's own: a new file only, the data and modification time, a file that can
// be written to, hidden while it has a temporary name. (Wine's copy reports no progress, so
// progress and Cancel are the own copy's, tested above.)
TEST_F(Win32FileSystemTest, WindowsOwnCopyKeepsThePromisesOfTheLayersCopy) {
  Win32FileSystem system(Win32FileSystem::Copier::System);
  const std::string data = pattern(700 * 1024 + 13);
  put("source.bin", data);
  put("taken.bin", "already here");
  const std::uint64_t long_ago = 125911584000000000ull;
  setWriteTime(at("source.bin"), long_ago);
  ASSERT_TRUE(SetFileAttributesA(at("source.bin").c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_EQ(system.copyToNew(at("source.bin"), at("taken.bin")).error, fs::Error::Exists);
  EXPECT_EQ(content("taken.bin"), "already here");
  EXPECT_EQ(system.copyToNew(at("missing.bin"), at("fresh.bin")).error, fs::Error::NotFound);

  const fs::Result r = system.copyToNew(at("source.bin"), at(".molvane-copy-test"));
  ASSERT_TRUE(r.ok()) << r.reason;
  EXPECT_TRUE(sameBytes(content(".molvane-copy-test"), data));
  EXPECT_EQ(writeTime(at(".molvane-copy-test")), long_ago);
  const DWORD attributes = GetFileAttributesA(at(".molvane-copy-test").c_str());
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(attributes & FILE_ATTRIBUTE_READONLY);

  ASSERT_TRUE(system.copyFile(at("source.bin"), at("taken.bin")).ok());
  EXPECT_TRUE(sameBytes(content("taken.bin"), data));
  EXPECT_FALSE(GetFileAttributesA(at("taken.bin").c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(names(), (std::vector<std::string>{".molvane-copy-test", "source.bin", "taken.bin"}));
  SetFileAttributesA(at("source.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
  {
    Held other(at("source.bin"));
    const fs::Result held = system.copyToNew(at("source.bin"), at("new.bin"));
    EXPECT_TRUE(held.inUse) << held.reason;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{".molvane-copy-test", "source.bin", "taken.bin"}));
}

TEST_F(Win32FileSystemTest, RenameReplacesUnlessTheTargetIsHeld) {
  put("from", "new");
  put("to", "old");
  {
    Held other(at("to"));
    EXPECT_EQ(files.renameReplace(at("from"), at("to")).error, fs::Error::AccessDenied);
  }
  EXPECT_EQ(content("to"), "old");
  EXPECT_EQ(content("from"), "new");
  ASSERT_TRUE(files.renameReplace(at("from"), at("to")).ok());
  EXPECT_EQ(content("to"), "new");
  EXPECT_EQ(names(), (std::vector<std::string>{"to"}));
}

// A file another program has open is worth trying again a moment later; a read-only target or a
// missing file is not.
TEST_F(Win32FileSystemTest, AFileAnotherProgramHasOpenIsWorthTryingAgain) {
  put("source.bin", "data");
  put("target.bin", "old");
  {
    Held other(at("source.bin"));
    const fs::Result copy = files.copyToNew(at("source.bin"), at("new.bin"));
    EXPECT_EQ(copy.error, fs::Error::AccessDenied) << copy.reason;
    EXPECT_TRUE(copy.inUse) << copy.reason;
    const fs::Result removal = files.removeFile(at("source.bin"));
    EXPECT_EQ(removal.error, fs::Error::AccessDenied) << removal.reason;
    EXPECT_TRUE(removal.inUse) << removal.reason;
    std::string unread;
    const fs::Result read = files.readFile(at("source.bin"), unread);
    EXPECT_TRUE(read.inUse) << read.reason;
  }
  put("from", "new");
  {
    Held other(at("target.bin"));
    const fs::Result rename = files.renameReplace(at("from"), at("target.bin"));
    EXPECT_EQ(rename.error, fs::Error::AccessDenied) << rename.reason;
    EXPECT_TRUE(rename.inUse) << rename.reason;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"from", "source.bin", "target.bin"}));
  ASSERT_TRUE(SetFileAttributesA(at("target.bin").c_str(), FILE_ATTRIBUTE_READONLY));
  const fs::Result readOnly = files.renameReplace(at("from"), at("target.bin"));
  EXPECT_EQ(readOnly.error, fs::Error::AccessDenied);
  EXPECT_FALSE(readOnly.inUse);
  SetFileAttributesA(at("target.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
  const fs::Result missing = files.removeFile(at("missing.bin"));
  EXPECT_EQ(missing.error, fs::Error::NotFound);
  EXPECT_FALSE(missing.inUse);
}

// Through the retrying layer, in real time: a file let go within the wait is copied.
TEST_F(Win32FileSystemTest, AFileLetGoWhileTheCopyWaitsIsCopied) {
  const std::string data = pattern(300 * 1024);
  put("source.bin", data);
  put("target.bin", "old");
  HANDLE holder = holdExclusively(at("source.bin"));
  std::thread lettingGo([holder] {
    Sleep(300);
    CloseHandle(holder);
  });
  ShownRetryPauses pauses(nullptr, "Molvane");
  fs::RetryingFileSystem retrying(files, pauses);
  const auto start = pauses.now();
  const fs::Result r = retrying.copyFile(at("source.bin"), at("target.bin"));
  const auto waited = pauses.now() - start;
  lettingGo.join();
  ASSERT_TRUE(r.ok()) << r.reason;
  EXPECT_TRUE(sameBytes(content("target.bin"), data));
  EXPECT_GE(waited.count(), 250);
  EXPECT_EQ(names(), (std::vector<std::string>{"source.bin", "target.bin"}));
}

TEST_F(Win32FileSystemTest, WritesAndReadsWholeFiles) {
  const std::string data = pattern(400 * 1024);
  ASSERT_TRUE(files.writeFile(at("whole.bin"), data).ok());
  std::string back;
  ASSERT_TRUE(files.readFile(at("whole.bin"), back).ok());
  EXPECT_TRUE(sameBytes(back, data));
  EXPECT_EQ(files.fileSize(at("whole.bin")), data.size());

  {
    Held other(at("whole.bin"));
    EXPECT_EQ(files.writeFile(at("whole.bin"), "replacement").error, fs::Error::AccessDenied);
  }
  EXPECT_TRUE(sameBytes(content("whole.bin"), data));
  EXPECT_EQ(names(), (std::vector<std::string>{"whole.bin"}));
}

TEST_F(Win32FileSystemTest, ReadingWhatIsNoFileFails) {
  ASSERT_TRUE(CreateDirectoryA(at("folder").c_str(), nullptr));
  std::string data = "unchanged";
  EXPECT_EQ(files.readFile(at("missing"), data).error, fs::Error::NotFound);
  EXPECT_EQ(files.readFile(at("folder"), data).error, fs::Error::IsDirectory);
  EXPECT_EQ(data, "unchanged");
  EXPECT_EQ(files.fileSize(at("missing")), 0u);
  EXPECT_EQ(files.fileSize(at("folder")), 0u);
}

TEST_F(Win32FileSystemTest, FailuresCarryTheSystemsOwnWords) {
  const fs::Result r = files.copyFile(at("missing.bin"), at("target.bin"));
  ASSERT_EQ(r.error, fs::Error::NotFound);
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 ERROR_FILE_NOT_FOUND, 0, text, sizeof text, nullptr);
  ASSERT_GT(std::strlen(text), 4u) << "the system has no text for a missing file";
  // The system's message without its line break and full stop, and no path: the caller names
  // the file in its own message.
  EXPECT_EQ(std::string(text).rfind(r.reason, 0), 0u) << r.reason << " / " << text;
  EXPECT_GE(r.reason.size() + 3, std::strlen(text)) << r.reason << " / " << text;
  EXPECT_EQ(r.reason.find("missing.bin"), std::string::npos) << r.reason;
  EXPECT_NE(r.reason.back(), '.');
  EXPECT_NE(r.reason.back(), '\n');
}

TEST_F(Win32FileSystemTest, ResolvedPathMakesShortNamesLongAndKeepsMissingPaths) {
  CreateDirectoryA(at("A long folder name").c_str(), nullptr);
  char shortPath[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameA(at("A long folder name").c_str(), shortPath, MAX_PATH), 0u);
  const std::string resolved = files.resolvedPath(at("A long folder name"));
  EXPECT_EQ(files.resolvedPath(shortPath), resolved) << shortPath;
  // The names as stored, whatever case they were asked in.
  std::string lower = at("a long folder name");
  EXPECT_EQ(files.resolvedPath(lower).substr(resolved.size() - 18), "A long folder name");
  EXPECT_EQ(files.resolvedPath(at("Missing\\folder")), at("Missing\\folder"));
}

// A folder named by its short 8.3 name, or in another case, is the folder and what is in it,
// as a refusal of Molvane's own folders needs to tell; a folder whose name only begins alike
// is not.
TEST_F(Win32FileSystemTest, AFolderReachedByItsShortNameIsAtOrBelowItself) {
  ASSERT_TRUE(CreateDirectoryA(at("A long folder name").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(at("A long folder name\\iTunes Media").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(at("A long folder name 2").c_str(), nullptr));
  char shortPath[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameA(at("A long folder name").c_str(), shortPath, MAX_PATH), 0u);
  const std::string folder = at("A long folder name"), byShortName = shortPath;
  ASSERT_NE(FolderNames::comparable(byShortName), FolderNames::comparable(folder));
  EXPECT_TRUE(FolderNames::atOrBelow(files, byShortName, folder));
  EXPECT_TRUE(FolderNames::atOrBelow(files, byShortName + "\\", folder));
  EXPECT_TRUE(FolderNames::atOrBelow(files, byShortName + "\\iTunes Media", folder));
  EXPECT_TRUE(FolderNames::atOrBelow(files, at("a LONG folder NAME\\itunes media"), byShortName));
  EXPECT_FALSE(FolderNames::atOrBelow(files, at("A long folder name 2"), byShortName));
  EXPECT_FALSE(FolderNames::atOrBelow(files, folder, byShortName + "\\iTunes Media"));
}

TEST_F(Win32FileSystemTest, NamesFromUtf16AreInTheSystemCodePage) {
  EXPECT_EQ(files.nameFromUtf16(u"C:\\Users\\ann\\Music"), "C:\\Users\\ann\\Music");
  CPINFO info{};
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  if (info.MaxCharSize == 1) {
    // A character that no 8-bit code page holds.
    EXPECT_EQ(files.nameFromUtf16(u"\u97f3 music"), "? music");
  }
  // A character of the code page comes through as the code page has it.
  char expected[8] = {};
  BOOL lossy = FALSE;
  const wchar_t u = L'\u00fc';
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &u, 1, expected, sizeof expected, nullptr,
                          &lossy) == 1 &&
      !lossy) {
    EXPECT_EQ(files.nameFromUtf16(u"M\u00fcsica"), std::string("M") + expected[0] + "sica");
  }
}

}  // namespace
