#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "RealFaults.h"
#include "SearchMaskCases.h"
#include "TempDir.h"
#include "posix/PosixFileSystem.h"

namespace stdfs = std::filesystem;

namespace {

class PosixFileSystemTest : public ::testing::Test {
protected:
  // The program's form of a path below the temporary folder.
  std::string p(const std::string& relative) const {
    return dir.programPath() + "\\" + relative;
  }
  stdfs::path real(const std::string& relative) const { return dir.path() / relative; }

  // Names in a folder that the program made as temporaries.
  std::vector<std::string> temporariesIn(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(real(relative)))
      if (entry.path().filename().string().rfind(fs::kTemporaryPrefix, 0) == 0)
        names.push_back(entry.path().filename().string());
    return names;
  }

  void setOldTime(const std::string& relative) {
    stdfs::last_write_time(real(relative), oldTime);
  }

  TempDir dir;
  PosixFileSystem files;
  const stdfs::file_time_type oldTime =
      stdfs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
};

TEST_F(PosixFileSystemTest, MapsSeparators) {
  EXPECT_EQ(PosixFileSystem::nativePath("\\home\\a b\\c.txt"), "/home/a b/c.txt");
  EXPECT_EQ(PosixFileSystem::nativePath("x\\\\y"), "x//y");
}

TEST_F(PosixFileSystemTest, CopyFileReplacesTargetWithDataAndTime) {
  stdfs::create_directory(real("to"));
  writeText(real("src.itl"), "new library data");
  setOldTime("src.itl");
  writeText(real("to/src.itl"), "old data that is longer than the new");

  const fs::Result r = files.copyFile(p("src.itl"), p("to\\src.itl"));
  ASSERT_TRUE(r.ok()) << r.reason;
  EXPECT_EQ(readText(real("to/src.itl")), "new library data");
  EXPECT_EQ(stdfs::last_write_time(real("to/src.itl")), oldTime);
  EXPECT_EQ(readText(real("src.itl")), "new library data");
  EXPECT_TRUE(temporariesIn("to").empty());
}

TEST_F(PosixFileSystemTest, CopyFileToNewTargetAndEmptyFile) {
  writeText(real("empty.txt"), "");
  ASSERT_TRUE(files.copyFile(p("empty.txt"), p("copy.txt")).ok());
  EXPECT_TRUE(stdfs::exists(real("copy.txt")));
  EXPECT_EQ(stdfs::file_size(real("copy.txt")), 0u);
}

// Sources that CopyFileA refuses, and targets it cannot reach: the target stays as it was and
// no temporary is left, whatever the reason.
TEST_F(PosixFileSystemTest, CopyFileFailuresLeaveTargetAsItWas) {
  stdfs::create_directory(real("to"));
  stdfs::create_directory(real("folder.itl"));
  writeText(real("good.itl"), "good");
  struct Case {
    const char* source;
    const char* target;
    fs::Error error;
  } cases[] = {
      {"missing.itl", "to\\t.itl", fs::Error::NotFound},
      {"folder.itl", "to\\t.itl", fs::Error::IsDirectory},
      {"good.itl", "nowhere\\t.itl", fs::Error::NotFound},
      {"good.itl", "to", fs::Error::IsDirectory},  // a folder where the file would go
  };
  for (const Case& c : cases) {
    writeText(real("to/t.itl"), "keep me");
    const fs::Result r = files.copyFile(p(c.source), p(c.target));
    EXPECT_EQ(r.error, c.error) << c.source << " -> " << c.target;
    EXPECT_FALSE(r.reason.empty());
    EXPECT_EQ(readText(real("to/t.itl")), "keep me");
    EXPECT_TRUE(temporariesIn("to").empty());
    EXPECT_TRUE(temporariesIn("").empty());
  }
  EXPECT_EQ(files.copyFile(p("missing.itl"), p("to\\t.itl")).reason,
            std::strerror(ENOENT));
}

// A read-only file is not replaced, as CopyFileA and a rename on Windows refuse it, although a
// rename here would replace it, and although root could write it: the file stays as it was, the
// source too, and no temporary is left.
TEST_F(PosixFileSystemTest, ReadOnlyTargetsAreNotReplaced) {
  struct Case {
    const char* what;
    std::function<fs::Result()> call;
  } cases[] = {
      {"copyFile", [this] { return files.copyFile(p("src.itl"), p("t.itl")); }},
      {"renameReplace", [this] { return files.renameReplace(p("src.itl"), p("t.itl")); }},
      {"renameReplaceUnflushed",
       [this] { return files.renameReplaceUnflushed(p("src.itl"), p("t.itl")); }},
      {"writeFile", [this] { return files.writeFile(p("t.itl"), "new"); }},
      {"canReplace", [this] { return files.canReplace(p("t.itl")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeText(real("src.itl"), "new");
    writeText(real("t.itl"), "keep me");
    stdfs::permissions(real("t.itl"), stdfs::perms::owner_read | stdfs::perms::group_read |
                                          stdfs::perms::others_read);
    const fs::Result r = c.call();
    EXPECT_EQ(r.error, fs::Error::AccessDenied);
    EXPECT_EQ(r.reason, std::strerror(EACCES));
    EXPECT_EQ(readText(real("t.itl")), "keep me");
    EXPECT_EQ(readText(real("src.itl")), "new");
    EXPECT_TRUE(temporariesIn("").empty());
    stdfs::permissions(real("t.itl"), stdfs::perms::owner_write, stdfs::perm_options::add);
  }
  // Any other file may be replaced, and so may a missing one.
  EXPECT_TRUE(files.canReplace(p("t.itl")).ok());
  EXPECT_TRUE(files.canReplace(p("missing.itl")).ok());
  EXPECT_TRUE(files.canReplace(p("")).ok()) << "a folder is no read-only file";
}

// A copy can be written to, whatever the source's permissions, as a copy on Windows is never
// read-only: a read-only file in a library does not refuse the next switch.
TEST_F(PosixFileSystemTest, CopiesOfAReadOnlySourceCanBeWritten) {
  writeText(real("src.itl"), "data");
  stdfs::permissions(real("src.itl"), stdfs::perms::owner_read | stdfs::perms::group_read);
  ASSERT_TRUE(files.copyFile(p("src.itl"), p("copy.itl")).ok());
  ASSERT_TRUE(files.copyToNew(p("src.itl"), p("new.itl")).ok());
  for (const char* name : {"copy.itl", "new.itl"}) {
    EXPECT_EQ(stdfs::status(real(name)).permissions() & stdfs::perms::owner_write,
              stdfs::perms::owner_write)
        << name;
    EXPECT_TRUE(files.canReplace(p(name)).ok()) << name;
  }
}

TEST_F(PosixFileSystemTest, ReadOnlyTargetFolderRefusesCopiesAndKeepsTheFile) {
  stdfs::create_directory(real("ro"));
  writeText(real("ro/t.itl"), "keep me");
  writeText(real("src.itl"), "new");
  ReadOnlyFolder readOnly(real("ro"));
  if (!readOnly.active()) GTEST_SKIP() << "cannot make a folder read-only here";

  EXPECT_EQ(files.copyFile(p("src.itl"), p("ro\\t.itl")).error, fs::Error::AccessDenied);
  EXPECT_EQ(files.copyToNew(p("src.itl"), p("ro\\n.itl")).error, fs::Error::AccessDenied);
  EXPECT_EQ(files.writeFile(p("ro\\w.txt"), "x").error, fs::Error::AccessDenied);
  EXPECT_EQ(readText(real("ro/t.itl")), "keep me");
  EXPECT_EQ(std::distance(stdfs::directory_iterator(real("ro")), stdfs::directory_iterator()), 1);
}

TEST_F(PosixFileSystemTest, FullDiskLeavesTargetAsItWas) {
  stdfs::create_directory(real("small"));
  SmallFileSystem small(real("small"), 256 * 1024);
  if (!small.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  writeText(real("small/t.itl"), "keep me");
  writeText(real("big.itl"), std::string(512 * 1024, 'b'));

  const fs::Result r = files.copyFile(p("big.itl"), p("small\\t.itl"));
  EXPECT_EQ(r.error, fs::Error::NoSpace) << r.reason;
  EXPECT_EQ(r.reason, std::strerror(ENOSPC));
  EXPECT_EQ(readText(real("small/t.itl")), "keep me");
  EXPECT_TRUE(temporariesIn("small").empty());

  EXPECT_EQ(files.copyToNew(p("big.itl"), p("small\\new.itl")).error, fs::Error::NoSpace);
  EXPECT_FALSE(stdfs::exists(real("small/new.itl")));

  fillUp(real("small/filler"));
  EXPECT_EQ(files.writeFile(p("small\\t.itl"), std::string(8192, 'w')).error,
            fs::Error::NoSpace);
  EXPECT_EQ(readText(real("small/t.itl")), "keep me");
  EXPECT_TRUE(temporariesIn("small").empty());
}

// A file large enough for several progress chunks: the reports grow to the size, and a cancel
// leaves the target untouched.
TEST_F(PosixFileSystemTest, ProgressIsReportedInChunksAndCanCancel) {
  const std::uint64_t size = 2 * PosixFileSystem::kProgressChunk + 12345;
  {
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
    std::ofstream out(real("big.bin"), std::ios::binary);
    for (std::uint64_t written = 0; written < size;) {
      const auto n = std::min<std::uint64_t>(block.size(), size - written);
      out.write(block.data(), static_cast<std::streamsize>(n));
      written += n;
    }
  }
  std::vector<std::uint64_t> reports;
  ASSERT_TRUE(files.copyFile(p("big.bin"), p("copy.bin"), [&](std::uint64_t done) {
    reports.push_back(done);
    return true;
  }));
  ASSERT_GE(reports.size(), 1u);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_EQ(reports.back(), size);
  EXPECT_EQ(readText(real("copy.bin")), readText(real("big.bin")));

  writeText(real("target.bin"), "keep me");
  int calls = 0;
  const fs::Result r = files.copyFile(p("big.bin"), p("target.bin"), [&](std::uint64_t) {
    ++calls;
    return false;
  });
  EXPECT_EQ(r.error, fs::Error::Cancelled);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(readText(real("target.bin")), "keep me");
  EXPECT_TRUE(temporariesIn("").empty());

  EXPECT_EQ(files.copyToNew(p("big.bin"), p("new.bin"), [](std::uint64_t) { return false; }).error,
            fs::Error::Cancelled);
  EXPECT_FALSE(stdfs::exists(real("new.bin")));
}

// Pages of a file that are in the page cache now; -1 when that cannot be told.
long cachedPages(const stdfs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  long count = -1;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
      std::vector<unsigned char> resident((size + page - 1) / page);
      if (::mincore(map, size, resident.data()) == 0)
        count = std::count_if(resident.begin(), resident.end(),
                              [](unsigned char r) { return (r & 1) != 0; });
      ::munmap(map, size);
    }
  } else if (st.st_size == 0) {
    count = 0;
  }
  ::close(fd);
  return count;
}

// A large copy is written out behind itself: while it runs, only about two chunks of the new
// file stay in memory, and once it is flushed none of it does, so a switch of a large library
// neither fills the memory with its copies nor pushes the user's other files out of it.
TEST_F(PosixFileSystemTest, LargeCopiesKeepABoundedPartOfTheNewFileInMemory) {
  struct statfs where {};
  ASSERT_EQ(::statfs(dir.path().c_str(), &where), 0);
  if (where.f_type == 0x01021994 /* tmpfs */ || where.f_type == 0x858458f6 /* ramfs */)
    GTEST_SKIP() << "the page cache is the storage of this file system";

  const std::uint64_t chunk = PosixFileSystem::kProgressChunk;
  const std::uint64_t size = 4 * chunk + 4097;
  {
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 13 + 5);
    std::ofstream out(real("big.itl"), std::ios::binary);
    for (std::uint64_t written = 0; written < size;) {
      const auto n = std::min<std::uint64_t>(block.size(), size - written);
      out.write(block.data(), static_cast<std::streamsize>(n));
      written += n;
    }
  }
  const long page = ::sysconf(_SC_PAGESIZE);
  const long bound = static_cast<long>(2 * chunk + (1 << 20)) / page;

  long most = 0;
  const fs::Result r = files.copyToNew(p("big.itl"), p("new.itl"), [&](std::uint64_t) {
    most = std::max(most, cachedPages(real("new.itl")));
    return true;
  });
  ASSERT_TRUE(r.ok()) << r.reason;
  EXPECT_LE(most, bound);
  EXPECT_EQ(cachedPages(real("new.itl")), 0);

  writeText(real("old.itl"), "old");
  ASSERT_TRUE(files.copyFile(p("big.itl"), p("old.itl")).ok());
  EXPECT_EQ(cachedPages(real("old.itl")), 0);

  const std::string original = readText(real("big.itl"));
  EXPECT_TRUE(readText(real("new.itl")) == original);
  EXPECT_TRUE(readText(real("old.itl")) == original);
}

TEST_F(PosixFileSystemTest, CopyToNewNeverReplaces) {
  writeText(real("src.itl"), "new");
  setOldTime("src.itl");
  writeText(real("there.itl"), "keep me");
  EXPECT_EQ(files.copyToNew(p("src.itl"), p("there.itl")).error, fs::Error::Exists);
  EXPECT_EQ(readText(real("there.itl")), "keep me");

  ASSERT_TRUE(files.copyToNew(p("src.itl"), p(".molvane-x")).ok());
  EXPECT_EQ(readText(real(".molvane-x")), "new");
  EXPECT_EQ(stdfs::last_write_time(real(".molvane-x")), oldTime);

  stdfs::create_directory(real("folder"));
  EXPECT_EQ(files.copyToNew(p("folder"), p("n")).error, fs::Error::IsDirectory);
  EXPECT_EQ(files.copyToNew(p("missing"), p("n")).error, fs::Error::NotFound);
  EXPECT_FALSE(stdfs::exists(real("n")));
}

// A source whose size its file system does not tell (it says 0, as /proc does), on another file
// system than the copy's: the copy goes by what the reads give, not by the size.
TEST_F(PosixFileSystemTest, ASourceOfUntoldSizeIsCopiedWhole) {
  const std::string source = "/proc/self/limits";
  std::ifstream in(source, std::ios::binary);
  const std::string expected{std::istreambuf_iterator<char>(in), {}};
  if (expected.empty() || stdfs::file_size(source) != 0)
    GTEST_SKIP() << "this system has no file of untold size to copy";

  const fs::Result r = files.copyToNew(PosixFileSystem::programPath(source), p("limits.txt"));
  ASSERT_TRUE(r.ok()) << r.reason;
  EXPECT_EQ(readText(real("limits.txt")), expected);
}

// Both renames replace alike; the unflushed one leaves the folder's flush to flushFolder.
TEST_F(PosixFileSystemTest, RenameReplaceAndRemove) {
  using Rename = fs::Result (PosixFileSystem::*)(const std::string&, const std::string&);
  const Rename renames[] = {&PosixFileSystem::renameReplace,
                           &PosixFileSystem::renameReplaceUnflushed};
  for (Rename rename : renames) {
    stdfs::remove_all(real("d"));
    writeText(real("a"), "A");
    writeText(real("b"), "B");
    ASSERT_TRUE((files.*rename)(p("a"), p("b")).ok());
    EXPECT_FALSE(stdfs::exists(real("a")));
    EXPECT_EQ(readText(real("b")), "A");
    EXPECT_EQ((files.*rename)(p("a"), p("b")).error, fs::Error::NotFound);
    EXPECT_EQ(readText(real("b")), "A");

    stdfs::create_directory(real("d"));
    writeText(real("d/inside"), "x");
    EXPECT_EQ((files.*rename)(p("b"), p("d")).error, fs::Error::IsDirectory);

    ASSERT_TRUE(files.removeFile(p("b")).ok());
    EXPECT_FALSE(stdfs::exists(real("b")));
    EXPECT_EQ(files.removeFile(p("b")).error, fs::Error::NotFound);
  }
  EXPECT_TRUE(files.flushFolder(p("d")).ok());
  EXPECT_EQ(files.flushFolder(p("missing")).error, fs::Error::NotFound);
}

TEST_F(PosixFileSystemTest, WriteAndReadFilesWhole) {
  const std::string data = std::string("line\n\0binary", 12) + std::string(100000, 'z');
  ASSERT_TRUE(files.writeFile(p("w.txt"), "first").ok());
  ASSERT_TRUE(files.writeFile(p("w.txt"), data).ok());
  std::string back = "stale";
  ASSERT_TRUE(files.readFile(p("w.txt"), back).ok());
  EXPECT_EQ(back, data);
  EXPECT_TRUE(temporariesIn("").empty());

  back = "stale";
  EXPECT_EQ(files.readFile(p("none.txt"), back).error, fs::Error::NotFound);
  EXPECT_EQ(back, "stale");
  EXPECT_EQ(files.writeFile(p("none\\w.txt"), "x").error, fs::Error::NotFound);
}

TEST_F(PosixFileSystemTest, FoldersKindsAndSizes) {
  ASSERT_TRUE(files.createDirectory(p("lib")).ok());
  EXPECT_EQ(files.createDirectory(p("lib")).error, fs::Error::Exists);
  EXPECT_EQ(files.createDirectory(p("x\\y")).error, fs::Error::NotFound);
  writeText(real("lib/f.itl"), "12345");

  EXPECT_EQ(files.kindOf(p("lib")), fs::EntryKind::Directory);
  EXPECT_EQ(files.kindOf(p("lib\\f.itl")), fs::EntryKind::File);
  EXPECT_EQ(files.kindOf(p("lib\\g.itl")), fs::EntryKind::Missing);
  EXPECT_EQ(files.kindOf(p("lib\\f.itl\\below")), fs::EntryKind::Missing);
  EXPECT_TRUE(files.isDirectory(p("lib")));
  EXPECT_EQ(files.fileSize(p("lib\\f.itl")), 5u);
  EXPECT_EQ(files.fileSize(p("lib\\g.itl")), 0u);
  EXPECT_EQ(files.fileSize(p("lib")), 0u);

  EXPECT_FALSE(files.removeDirectory(p("lib")).ok());  // not empty
  stdfs::remove(real("lib/f.itl"));
  ASSERT_TRUE(files.removeDirectory(p("lib")).ok());
  EXPECT_FALSE(stdfs::exists(real("lib")));
}

// Every entry, hidden ones and "." and ".." included, in the order Windows lists a folder on
// NTFS: UTF-16 units compared after upper-casing, so "_" comes after the letters, accented
// letters after "~", and a character beyond the first plane (a surrogate pair) before U+E000
// and up. Names differing only in case, which NTFS cannot hold together, keep a fixed order.
TEST_F(PosixFileSystemTest, FindEntriesListsEverythingInTheOrderOfNtfs) {
  const std::vector<std::string> ordered = {
      ".", "..", ".hidden", ".molvane-t", "1first", "a.xml", "B", "b.itl", "CASE", "Case", "eve",
      "link", "sub.d", "Zo\u00EB", "zz", "_under", "~tilde", "\u00C9mile", "\u00F1andu",
      "\u00DF", "\u65E5\u672C", "\U0001D11Eclef", "\uFF46\uFF55\uFF4C\uFF4C"};
  stdfs::create_directory(real("lib"));
  // Made in an order of their own, so that no order the folder keeps can pass for the right one.
  std::vector<std::string> made(ordered.begin() + 2, ordered.end());
  std::reverse(made.begin(), made.end());
  std::rotate(made.begin(), made.begin() + 7, made.end());
  for (const std::string& name : made) {
    if (name == "sub.d") {
      stdfs::create_directory(real("lib/sub.d"));
    } else if (name == "link") {
      continue;
    } else {
      writeText(real("lib/" + name), name);
    }
  }
  stdfs::create_directory_symlink(real("lib/sub.d"), real("lib/link"));

  std::vector<std::string> got;
  std::vector<std::string> folders;
  for (const fs::DirEntry& e : files.findEntries(p("lib\\*.*"))) {
    got.push_back(e.name);
    if (e.isDirectory) folders.push_back(e.name);
  }
  EXPECT_EQ(got, ordered);
  EXPECT_EQ(folders, (std::vector<std::string>{".", "..", "link", "sub.d"}));

  EXPECT_TRUE(files.findEntries(p("missing\\*.*")).empty());
}

// A narrower mask lists what FindFirstFile lists for it, in the same order.
class PosixSearchMask : public PosixFileSystemTest,
                        public ::testing::WithParamInterface<SearchMaskCase> {};

TEST_P(PosixSearchMask, ListsTheNamesItMatches) {
  stdfs::create_directory(real("lib"));
  for (const std::string& name : kSearchMaskFolder) writeText(real("lib/" + name), name);
  std::vector<std::string> got;
  for (const fs::DirEntry& e : files.findEntries(p("lib\\") + GetParam().mask))
    if (e.name != "." && e.name != "..") got.push_back(e.name);
  EXPECT_EQ(got, GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(Masks, PosixSearchMask, ::testing::ValuesIn(kSearchMaskCases), WhatName());

TEST_F(PosixFileSystemTest, ResolvedPathFollowsLinksAndLeavesMissingPathsAlone) {
  stdfs::create_directories(real("Music/iTunes"));
  stdfs::create_directory_symlink(real("Music"), real("Linked"));
  const std::string target = toProgramPath(stdfs::canonical(real("Music/iTunes")));
  EXPECT_EQ(files.resolvedPath(p("Linked\\iTunes")), target);
  EXPECT_EQ(files.resolvedPath(p("Music\\..\\Linked\\iTunes\\")), target);
  EXPECT_EQ(files.resolvedPath(p("Missing\\iTunes")), p("Missing\\iTunes"));
}

TEST_F(PosixFileSystemTest, NamesFromUtf16AreUtf8) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  };
  for (const Case& c :
       {Case{u"C:\\Music", "C:\\Music"}, Case{u"M\u00fcsica", "M\xc3\xbcsica"},
        Case{u"\u97f3\u697d", "\xe9\x9f\xb3\xe6\xa5\xbd"},
        Case{u"\U0001F3B5 songs", "\xf0\x9f\x8e\xb5 songs"},
        Case{std::u16string(1, char16_t(0xD83C)) + u"x", "?x"},
        Case{std::u16string(1, char16_t(0xDFB5)), "?"}})
    EXPECT_EQ(files.nameFromUtf16(c.utf16), c.utf8);
}

}  // namespace
