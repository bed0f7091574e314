#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DatabaseFiles.h"
#include "ERegistryException.h"
#include "FakeRetryPauses.h"
#include "FaultyFileSystem.h"
#include "LibrarySwitch.h"
#include "RealFaults.h"
#include "ReplacedFiles.h"
#include "StepFaultFileSystem.h"
#include "TempDir.h"
#include "files/RetryingFileSystem.h"

#if defined(_WIN32)
#include "win32/Win32FileSystem.h"
using SystemFileSystem = Win32FileSystem;
#else
#include "posix/PosixFileSystem.h"
using SystemFileSystem = PosixFileSystem;
#endif

namespace stdfs = std::filesystem;
using namespace std::string_literals;

namespace {

// The time of the switch in most tests, and the folder of its set below the music folder.
const LocalTime kWhen{2026, 12, 12, 15, 4, 5};
const std::string kSets = "Molvane/.replaced/";
const std::string kSet = kSets + "2026-12-12 15.04.05/";
// Sets of earlier switches, oldest first; the one switch more keeps the newest two.
const char* const kEarlierSets[] = {"2026-12-10 09.00.00", "2026-12-11 09.00.00",
                                    "2026-12-11 09.00.00 (2)"};

// Every file below the music folder with its content and modification time, and every folder
// (its name ending in "/"), hidden ones included: two equal snapshots mean nothing changed and
// nothing was left behind.
struct Entry {
  std::string content;
  stdfs::file_time_type time{};
  bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

Snapshot snapshot(const stdfs::path& top) {
  Snapshot s;
  for (const auto& e : stdfs::recursive_directory_iterator(top)) {
    const std::string relative = e.path().lexically_relative(top).generic_string();
    if (e.is_directory())
      s[relative + "/"] = {};
    else
      s[relative] = {readText(e.path()), stdfs::last_write_time(e.path())};
  }
  return s;
}

std::string differences(const Snapshot& got, const Snapshot& want) {
  std::string out;
  for (const auto& [name, entry] : got) {
    auto it = want.find(name);
    if (it == want.end()) out += "\n  unexpected " + name;
    else if (!(it->second == entry)) out += "\n  differs " + name + ": \"" + entry.content + "\"";
  }
  for (const auto& [name, entry] : want)
    if (!got.count(name)) out += "\n  missing " + name;
  return out;
}

bool isTemporary(const std::string& relative) {
  const auto slash = relative.find_last_of('/', relative.size() - 2);
  const std::string name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
  return name.rfind(fs::kTemporaryPrefix, 0) == 0;
}

Snapshot withoutTemporaries(Snapshot s) {
  std::erase_if(s, [](const auto& e) { return isTemporary(e.first); });
  return s;
}

// The music folder of one test: an iTunes folder and three libraries, every file's content
// naming its folder and name, every file with a modification time of its own.
struct Scene {
  explicit Scene(const stdfs::path& base)
      : music(base / "My Music"), iTunes(music / "iTunes"), root(music / "Molvane") {}

  void populate() {
    stdfs::create_directories(iTunes);
    for (const std::string& n : kDatabase) file(iTunes / n);
    file(iTunes / "Cover.jpg");
    file(iTunes / "Only iTunes.txt");
    const stdfs::path a = root / "Lib A", b = root / "Lib B", c = root / "Lib C";
    stdfs::create_directories(a);
    for (const std::string& n : kDatabase) file(a / n);
    file(a / "Cover.jpg");
    file(a / "Notes.txt");
    // Lib B lacks the Genius database, has a further file the iTunes folder lacks, an
    // unticked file, and a folder among its listed entries.
    stdfs::create_directories(b / "Folder.d");
    for (std::size_t i = 0; i < 3; ++i) file(b / kDatabase[i]);
    file(b / "Cover.jpg");
    file(b / "Extra.mp3");
    file(b / "Unticked.txt");
    stdfs::create_directories(c);
    for (const std::string& n : kDatabase) file(c / n);
    // Lib E holds none of the database files: iTunes has not worked with it yet.
    file(root / "Lib E" / "Liner notes.pdf");
  }

  // Three sets that earlier switches kept, and a file of the user's own beside them.
  void earlierSets() {
    for (const char* set : kEarlierSets) {
      file(root / ".replaced" / set / "iTunes" / kDatabase[0]);
      file(root / ".replaced" / set / "Lib A" / kDatabase[0]);
    }
    file(root / ".replaced" / "Read me.txt");
  }

  void file(const stdfs::path& path, const std::string& content = {}) {
    stdfs::create_directories(path.parent_path());
    writeText(path, content.empty() ? path.lexically_relative(music).generic_string() : content);
    stdfs::last_write_time(path, stdfs::file_time_type::clock::now() -
                                     std::chrono::minutes(1000 + 7 * ++files));
  }

  // The file list as it shows the selected library: the entries of its folder, all ticked but
  // "Unticked.txt".
  SwitchRequest request(bool saveBack, const std::string& prev = "Lib A",
                        const std::string& sel = "Lib B") const {
    SwitchRequest r;
    r.musicFolder = toProgramPath(music);
    r.previousLibrary = prev;
    r.selectedLibrary = sel;
    std::vector<std::string> listed;
    if (stdfs::is_directory(root / sel))
      for (const auto& e : stdfs::directory_iterator(root / sel))
        listed.push_back(e.path().filename().string());
    std::sort(listed.begin(), listed.end());
    for (const std::string& entry : listed)
      if (entry != "Unticked.txt") r.ticked.push_back(entry);
    r.saveBack = saveBack;
    r.when = kWhen;
    return r;
  }

  StoreLibraryName store() {
    return [this](const std::string& name) { storedName = name; };
  }

  stdfs::path music, iTunes, root;
  std::string storedName = "Lib A";
  int files = 0;
};

// What each folder must hold after the switch, as the user is told, on a snapshot of before:
// - with the save-back, the library that was active takes the iTunes folder's database files
//   and its ticked files, and keeps those the iTunes folder lacks;
// - the iTunes folder holds exactly the selected library's database files, and its ticked
//   files besides its own others; a library without a folder changes nothing there;
// - made active again with the save-back, a library takes the iTunes folder's files, which stay
//   where they are, and gives it only what the iTunes folder lacks.
// The ticked names count only for the files that are not database files. Every file a folder
// gives up (replaced, or gone from the iTunes folder) goes into kept, under "iTunes/" or the
// library's name, whatever the file that takes its place holds.
Snapshot promised(const Snapshot& before, const SwitchRequest& r, Snapshot* kept = nullptr) {
  const std::string i = "iTunes/";
  const std::string p = "Molvane/" + r.previousLibrary + "/";
  const std::string sel = "Molvane/" + r.selectedLibrary + "/";
  std::vector<std::string> further;
  for (const std::string& n : r.ticked)
    if (std::find(kDatabase.begin(), kDatabase.end(), n) == kDatabase.end()) further.push_back(n);
  std::vector<std::string> all = kDatabase;
  all.insert(all.end(), further.begin(), further.end());

  Snapshot s = before, none;
  Snapshot& gaveUp = kept ? *kept : none;
  auto replace = [&](const std::string& folder, const std::string& origin, const std::string& n,
                     const Entry* with) {
    if (before.count(folder + n)) gaveUp[origin + "/" + n] = before.at(folder + n);
    if (with) s[folder + n] = *with;
    else s.erase(folder + n);
  };
  if (r.saveBack && before.count(p))
    for (const std::string& n : all)
      if (before.count(i + n)) replace(p, r.previousLibrary, n, &before.at(i + n));
  if (r.saveBack && p == sel) {
    for (const std::string& n : all)
      if (!before.count(i + n) && before.count(sel + n)) s[i + n] = before.at(sel + n);
    return s;
  }
  if (!before.count(sel)) return s;
  for (const std::string& n : kDatabase) {
    if (before.count(sel + n)) replace(i, "iTunes", n, &before.at(sel + n));
    else if (before.count(i + n)) replace(i, "iTunes", n, nullptr);
  }
  for (const std::string& n : further)
    if (before.count(sel + n)) replace(i, "iTunes", n, &before.at(sel + n));
  return s;
}

// The sets below the music folder's snapshot, newest first: a stamp, then its number within the
// second.
std::vector<std::string> setsIn(const Snapshot& s) {
  std::vector<std::string> sets;
  for (const auto& [name, entry] : s) {
    if (!name.starts_with(kSets) || name.back() != '/') continue;
    const std::string set = name.substr(kSets.size(), name.size() - kSets.size() - 1);
    if (set.find('/') == std::string::npos && ReplacedFiles::isSetName(set)) sets.push_back(set);
  }
  auto order = [](const std::string& set) {
    return std::make_pair(set.substr(0, 19),
                          set.size() == 19 ? 1 : std::stoi(set.substr(21, set.size() - 22)));
  };
  std::sort(sets.begin(), sets.end(),
            [&](const std::string& a, const std::string& b) { return order(a) > order(b); });
  return sets;
}

// The result the switch must give: what each folder must hold, every file that left the iTunes
// folder or the library that was active (replaced, or gone from the iTunes folder) kept byte for
// byte in the switch's set (the iTunes folder's under "iTunes", the save-back's under the
// library's name), and of the earlier sets the newest two.
Snapshot switched(const Snapshot& before, const SwitchRequest& r) {
  const std::string set = kSets + ReplacedFiles::stamp(r.when) + "/";
  Snapshot gaveUp;
  Snapshot s = promised(before, r, &gaveUp);
  Snapshot kept;
  for (const auto& [name, entry] : gaveUp) kept[set + name] = entry;
  if (kept.empty()) return s;
  const std::vector<std::string> earlier = setsIn(s);
  for (std::size_t k = 2; k < earlier.size(); ++k)
    std::erase_if(s, [&](const auto& e) { return e.first.starts_with(kSets + earlier[k] + "/"); });
  s[kSets] = {};
  s[set] = {};
  for (const auto& [name, entry] : kept) {
    s[name.substr(0, name.find_last_of('/') + 1)] = {};
    s[name] = entry;
  }
  return s;
}

// After a failure once "Library Name" was stored: the switch is made, and the sets hold nothing
// but what the switch keeps and what they held before, the earlier sets that stay complete. A
// file that could not be kept is gone, as before there were sets.
std::string madeWithSetsInPart(const Snapshot& after, const Snapshot& before,
                               const SwitchRequest& r) {
  const Snapshot want = switched(before, r);
  auto outside = [](Snapshot s) {
    std::erase_if(s, [](const auto& e) { return e.first.starts_with(kSets); });
    return s;
  };
  std::string out = differences(outside(after), outside(want));
  for (const auto& [name, entry] : after) {
    if (!name.starts_with(kSets)) continue;
    const auto w = want.find(name), b = before.find(name);
    if ((w == want.end() || !(w->second == entry)) && (b == before.end() || !(b->second == entry)))
      out += "\n  unexpected in the sets " + name;
  }
  const std::string set = kSets + ReplacedFiles::stamp(r.when) + "/";
  for (const auto& [name, entry] : want)
    if (name.starts_with(kSets) && !name.starts_with(set) && !after.count(name))
      out += "\n  an earlier set lost " + name;
  return out;
}

struct Scenario {
  const char* what;
  bool saveBack;
  const char* prev;
  const char* sel;
};
const Scenario kScenarios[] = {
    {"another library, saving back", true, "Lib A", "Lib B"},
    {"another library", false, "Lib A", "Lib B"},
    {"the active library, saving back", true, "Lib B", "Lib B"},
    {"the active library", false, "Lib B", "Lib B"},
};
// Lib E holds no iTunes library yet. Made active again, the iTunes folder holds what iTunes has
// made since.
const Scenario kEmptyScenarios[] = {
    {"an empty library, saving back", true, "Lib A", "Lib E"},
    {"an empty library", false, "Lib A", "Lib E"},
    {"the active empty library, saving back", true, "Lib E", "Lib E"},
    {"the active empty library", false, "Lib E", "Lib E"},
};
std::vector<Scenario> allScenarios() {
  std::vector<Scenario> all(std::begin(kScenarios), std::end(kScenarios));
  all.insert(all.end(), std::begin(kEmptyScenarios), std::end(kEmptyScenarios));
  return all;
}

class LibrarySwitchTest : public ::testing::Test {
protected:
  // A fresh scene in a folder of its own for each attempt of a loop.
  struct Attempt {
    explicit Attempt(const stdfs::path& where) : folder(where), scene(where) {
      stdfs::create_directories(where);
      scene.populate();
    }
    ~Attempt() {
      std::error_code ec;
      stdfs::remove_all(folder, ec);
    }
    stdfs::path folder;
    Scene scene;
  };
  stdfs::path next() { return dir.path() / ("attempt-" + std::to_string(++attempts)); }

  TempDir dir;
  // The hundreds of attempts of the step loops run on a tmpfs when one can be mounted: the
  // same calls, without waiting for the disk at every flush.
  SmallFileSystem fast{dir.path(), std::size_t{256} << 20};
  int attempts = 0;
  SystemFileSystem disk;
};

// Data no text file holds: every byte value, line ends of both kinds, more than one chunk of a
// copy.
std::string binary(std::size_t size, unsigned seed) {
  std::string data(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : data) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return data + std::string("\r\n\n\r\0\xff", 6);
}

TEST_F(LibrarySwitchTest, EveryScenarioGivesTheResultOfTheTwoPassesAndKeepsWhatItReplaced) {
  for (const Scenario& sc : kScenarios) {
    SCOPED_TRACE(sc.what);
    Attempt t(next());
    Scene& s = t.scene;
    // The first switch makes the folder of the sets.
    ASSERT_FALSE(stdfs::exists(s.root / ".replaced"));
    s.file(s.iTunes / kDatabase[1], binary(3u << 20, 1));
    s.file(s.root / "Lib A" / kDatabase[1], binary(3u << 20, 2));
    s.file(s.root / "Lib B" / kDatabase[1], binary(3u << 20, 3));
    const SwitchRequest request = s.request(sc.saveBack, sc.prev, sc.sel);
    const Snapshot before = snapshot(s.music);

    LibrarySwitch librarySwitch(disk, s.store());
    EXPECT_EQ(librarySwitch.run(request), LibrarySwitch::Outcome::Done);
    const Snapshot after = snapshot(s.music);
    const Snapshot expected = switched(before, request);
    EXPECT_TRUE(after == expected) << differences(after, expected);
    EXPECT_EQ(s.storedName, sc.sel);

    // What each scenario keeps, spelled out.
    const stdfs::path set = s.root / ".replaced" / "2026-12-12 15.04.05";
    const bool activeAgain = std::string(sc.prev) == sc.sel;
    if (sc.saveBack && activeAgain) {
      EXPECT_FALSE(stdfs::exists(set / "iTunes")) << "no iTunes file was replaced";
    } else {
      EXPECT_TRUE(readText(set / "iTunes" / kDatabase[1]) == binary(3u << 20, 1));
      EXPECT_EQ(readText(set / "iTunes" / "Cover.jpg"), "iTunes/Cover.jpg");
      EXPECT_FALSE(stdfs::exists(set / "iTunes" / "Extra.mp3")) << "it did not exist before";
      // Lib B has no Genius database: the iTunes folder's leaves, into the set.
      EXPECT_EQ(readText(set / "iTunes" / kDatabase[3]), "iTunes/" + kDatabase[3]);
    }
    if (sc.saveBack) {
      const stdfs::path library = set / sc.prev;
      EXPECT_TRUE(readText(library / kDatabase[1]) == binary(3u << 20, activeAgain ? 3 : 2));
      EXPECT_EQ(readText(library / "Cover.jpg"), "Molvane/" + std::string(sc.prev) + "/Cover.jpg");
      EXPECT_FALSE(stdfs::exists(library / "Extra.mp3")) << "not in the iTunes folder";
    } else {
      EXPECT_FALSE(stdfs::exists(set / sc.prev));
    }

    // The cases that matter, spelled out.
    EXPECT_EQ(readText(s.iTunes / "Extra.mp3"), "Molvane/Lib B/Extra.mp3");
    // Another library's Genius database never stays beside Lib B's files; made active again
    // with the save-back, Lib B takes the iTunes folder's, which stays.
    if (sc.saveBack && activeAgain) {
      EXPECT_EQ(readText(s.iTunes / kDatabase[3]), "iTunes/" + kDatabase[3]);
      EXPECT_EQ(readText(s.root / "Lib B" / kDatabase[3]), "iTunes/" + kDatabase[3]);
    } else {
      EXPECT_FALSE(stdfs::exists(s.iTunes / kDatabase[3]));
      EXPECT_FALSE(stdfs::exists(s.root / "Lib B" / kDatabase[3]));
    }
    EXPECT_FALSE(stdfs::exists(s.iTunes / "Unticked.txt"));
    EXPECT_FALSE(stdfs::exists(s.root / "Lib A" / "Extra.mp3"));
    if (sc.saveBack && std::string(sc.prev) == sc.sel) {
      // The library takes the iTunes folder's state, and the iTunes folder keeps it.
      EXPECT_EQ(readText(s.iTunes / kDatabase[0]), "iTunes/" + kDatabase[0]);
      EXPECT_EQ(readText(s.root / "Lib B" / kDatabase[0]), "iTunes/" + kDatabase[0]);
    } else {
      EXPECT_EQ(readText(s.iTunes / kDatabase[0]), "Molvane/Lib B/" + kDatabase[0]);
    }
    if (sc.saveBack && std::string(sc.prev) == "Lib A") {
      EXPECT_EQ(readText(s.root / "Lib A" / "Cover.jpg"), "iTunes/Cover.jpg");
      // Saved back although Lib B lacks it: it is the iTunes folder's, which was Lib A's.
      EXPECT_EQ(readText(s.root / "Lib A" / kDatabase[3]), "iTunes/" + kDatabase[3]);
    } else {
      EXPECT_EQ(readText(s.root / "Lib A" / "Cover.jpg"), "Molvane/Lib A/Cover.jpg");
    }
  }
}

// A library that holds no iTunes library yet: the iTunes folder's database files leave it, each
// moved whole into the switch's set; its other files stay; the library's further file comes in.
TEST_F(LibrarySwitchTest, AnEmptyLibraryTakesTheDatabaseFilesOutIntoTheSet) {
  for (const Scenario& sc : kEmptyScenarios) {
    SCOPED_TRACE(sc.what);
    Attempt t(next());
    Scene& s = t.scene;
    s.earlierSets();
    s.file(s.iTunes / kDatabase[1], binary(3u << 20, 1));
    const SwitchRequest request = s.request(sc.saveBack, sc.prev, sc.sel);
    const Snapshot before = snapshot(s.music);

    StepFaultFileSystem steps(disk);
    EXPECT_EQ(LibrarySwitch(steps, s.store()).run(request), LibrarySwitch::Outcome::Done);
    const Snapshot after = snapshot(s.music);
    const Snapshot expected = switched(before, request);
    EXPECT_TRUE(after == expected) << differences(after, expected);
    EXPECT_EQ(s.storedName, "Lib E");

    const stdfs::path set = s.root / ".replaced" / "2026-12-12 15.04.05";
    const bool keptByTheLibrary = sc.saveBack && std::string(sc.prev) == "Lib E";
    for (const std::string& n : kDatabase) {
      SCOPED_TRACE(n);
      if (keptByTheLibrary) {
        // The save-back gives the library iTunes' files, and iTunes keeps them.
        EXPECT_TRUE(stdfs::exists(s.iTunes / n));
        EXPECT_EQ(readText(s.root / "Lib E" / n), readText(s.iTunes / n));
        EXPECT_FALSE(stdfs::exists(set / "iTunes" / n));
      } else {
        EXPECT_FALSE(stdfs::exists(s.iTunes / n));
        EXPECT_FALSE(stdfs::exists(s.root / "Lib E" / n));
        EXPECT_TRUE(readText(set / "iTunes" / n) ==
                    (n == kDatabase[1] ? binary(3u << 20, 1) : "iTunes/" + n));
      }
      if (sc.saveBack && std::string(sc.prev) == "Lib A") {
        EXPECT_TRUE(readText(s.root / "Lib A" / n) == readText(set / "iTunes" / n));
        EXPECT_EQ(readText(set / "Lib A" / n), "Molvane/Lib A/" + n);
      }
    }
    EXPECT_EQ(readText(s.iTunes / "Cover.jpg"), "iTunes/Cover.jpg");
    EXPECT_EQ(readText(s.iTunes / "Only iTunes.txt"), "iTunes/Only iTunes.txt");
    EXPECT_EQ(readText(s.iTunes / "Liner notes.pdf"), "Molvane/Lib E/Liner notes.pdf");
    // Nothing is copied to set a file aside: the only copies are the passes' own.
    std::size_t copies = 0;
    for (const std::string& step : steps.log()) copies += step.starts_with("copyToNew ");
    EXPECT_EQ(copies, (sc.saveBack ? 4u : 0u) + 1u);
  }
}

// A later switch away from the empty library saves what iTunes made into it; before iTunes has
// run there is nothing to save, and the library stays empty.
TEST_F(LibrarySwitchTest, SwitchingAwayFromAnEmptyLibrarySavesWhatITunesMade) {
  for (const bool iTunesRan : {true, false}) {
    SCOPED_TRACE(iTunesRan ? "iTunes made a library" : "iTunes has not run");
    Attempt t(next());
    Scene& s = t.scene;
    ASSERT_EQ(LibrarySwitch(disk, s.store()).run(s.request(true, "Lib A", "Lib E")),
              LibrarySwitch::Outcome::Done);
    if (iTunesRan)
      for (const std::string& n : kDatabase) s.file(s.iTunes / n, "new " + n);
    SwitchRequest away = s.request(true, "Lib E", "Lib C");
    away.when.minute = 30;
    ASSERT_EQ(LibrarySwitch(disk, s.store()).run(away), LibrarySwitch::Outcome::Done);
    EXPECT_EQ(s.storedName, "Lib C");
    for (const std::string& n : kDatabase) {
      EXPECT_EQ(readText(s.iTunes / n), "Molvane/Lib C/" + n);
      if (iTunesRan) {
        EXPECT_EQ(readText(s.root / "Lib E" / n), "new " + n);
      } else {
        EXPECT_FALSE(stdfs::exists(s.root / "Lib E" / n));
      }
    }
    // What the first switch set aside stays in its set.
    for (const std::string& n : kDatabase)
      EXPECT_EQ(readText(s.root / ".replaced" / "2026-12-12 15.04.05" / "iTunes" / n),
                "iTunes/" + n);
  }
}

// A file that cannot go into the set is never deleted: the switch is refused whole, for an
// empty library and for one that lacks only the Genius database.
TEST_F(LibrarySwitchTest, AnEmptyLibraryIsRefusedWhenTheSetCannotTakeTheFiles) {
  for (const auto& [library, leaving] : {std::pair{"Lib E", kDatabase[0]},
                                         std::pair{"Lib B", kDatabase[3]}}) {
    SCOPED_TRACE(library);
    Attempt t(next());
    t.scene.file(t.scene.root / ".replaced", "a file where the sets go");
    const SwitchRequest request = t.scene.request(true, "Lib A", library);
    const Snapshot before = snapshot(t.scene.music);
    std::string message;
    try {
      LibrarySwitch(disk, t.scene.store()).run(request);
    } catch (const SwitchFailure& e) {
      message = e.what();
    }
    EXPECT_EQ(message, "Could not move \"" + leaving + "\" out of \"" +
                           toShownPath(t.scene.iTunes) + "\": a file \"" +
                           toShownPath(t.scene.root / ".replaced") +
                           "\" is in the way. Nothing was changed");
    EXPECT_TRUE(snapshot(t.scene.music) == before) << differences(snapshot(t.scene.music), before);
    EXPECT_EQ(t.scene.storedName, "Lib A");
  }

  // On another volume a rename cannot reach the set, and no copy is made in its place.
  Attempt v(next());
  const stdfs::path sets = v.scene.root / ".replaced";
  stdfs::create_directories(sets);
  SmallFileSystem volume(sets, std::size_t{1} << 20);
  if (!volume.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const Snapshot beforeV = snapshot(v.scene.music);
  EXPECT_THROW(LibrarySwitch(disk, v.scene.store()).run(v.scene.request(false, "Lib A", "Lib E")),
               SwitchFailure);
  EXPECT_TRUE(snapshot(v.scene.music) == beforeV) << differences(snapshot(v.scene.music), beforeV);
  EXPECT_EQ(v.scene.storedName, "Lib A");
}

TEST_F(LibrarySwitchTest, ActivatingTheActiveLibraryWithSaveBackCopiesNothingIntoITunes) {
  Attempt t(next());
  LibrarySwitch librarySwitch(disk, t.scene.store());
  const SwitchRequest request = t.scene.request(true, "Lib B", "Lib B");
  std::vector<std::string> intoITunes;
  for (const LibrarySwitch::Copy& c : librarySwitch.plan(request))
    if (c.folder == toProgramPath(t.scene.iTunes)) intoITunes.push_back(c.name);
  // Only the file the iTunes folder lacks comes from the library.
  EXPECT_EQ(intoITunes, std::vector<std::string>{"Extra.mp3"});
}

// With nothing to copy (the library's folder does not exist), the switch still stores the name.
TEST_F(LibrarySwitchTest, NoLibraryFolderStoresTheNameOnly) {
  Attempt t(next());
  const Snapshot before = snapshot(t.scene.music);
  LibrarySwitch librarySwitch(disk, t.scene.store());
  EXPECT_EQ(librarySwitch.run(t.scene.request(false, "Lib 1", "Lib 1")),
            LibrarySwitch::Outcome::Done);
  EXPECT_EQ(t.scene.storedName, "Lib 1");
  EXPECT_TRUE(snapshot(t.scene.music) == before);

  // Saving back into a folder that does not exist is a failure like any missing target folder.
  t.scene.storedName = "Lib A";
  EXPECT_THROW(librarySwitch.run(t.scene.request(true, "Lib 1", "Lib 1")), SwitchFailure);
  EXPECT_EQ(t.scene.storedName, "Lib A");
  EXPECT_TRUE(snapshot(t.scene.music) == before);
}

TEST_F(LibrarySwitchTest, FailureMessageNamesFileFolderAndReason) {
  Attempt t(next());
  StepFaultFileSystem faulty(disk);
  faulty.failAt(1);
  LibrarySwitch librarySwitch(faulty, t.scene.store());
  try {
    librarySwitch.run(t.scene.request(true));
    FAIL() << "no failure";
  } catch (const SwitchFailure& e) {
    EXPECT_EQ(std::string(e.what()), "Could not copy \"iTunes Library.itl\" from \"" +
                                         toShownPath(t.scene.iTunes) + "\" to \"" +
                                         toShownPath(t.scene.root / "Lib A") +
                                         "\": injected failure. Nothing was changed");
  }
}

// A files layer that fails its k-th step, for every k over a whole switch. A failure before
// "Library Name" is stored leaves everything as it was; one after it (tidying up) leaves the
// switch made, and what it left behind goes at the next start.
TEST_F(LibrarySwitchTest, FailureAtAnyStepChangesNothing) {
  for (const Scenario& sc : allScenarios()) {
    for (auto fault : {StepFaultFileSystem::Fault::Before, StepFaultFileSystem::Fault::After}) {
      int refused = 0;
      for (std::uint64_t k = 1;; ++k) {
        SCOPED_TRACE(std::string(sc.what) + ", step " + std::to_string(k) +
                     (fault == StepFaultFileSystem::Fault::After ? " (done, then failed)" : ""));
        ASSERT_LT(k, 400u);
        Attempt t(next());
        t.scene.earlierSets();
        const SwitchRequest request = t.scene.request(sc.saveBack, sc.prev, sc.sel);
        const Snapshot before = snapshot(t.scene.music);
        StepFaultFileSystem faulty(disk);
        faulty.failAt(k, fault);
        LibrarySwitch librarySwitch(faulty, t.scene.store());
        try {
          librarySwitch.run(request);
        } catch (const SwitchFailure& e) {
          ++refused;
          const std::string message = e.what();
          EXPECT_NE(message.find(StepFaultFileSystem::kReason), std::string::npos) << message;
          EXPECT_NE(message.find("Nothing was changed"), std::string::npos) << message;
          const Snapshot after = snapshot(t.scene.music);
          EXPECT_TRUE(after == before) << differences(after, before);
          EXPECT_EQ(t.scene.storedName, "Lib A");
          continue;
        }
        if (!faulty.failed()) break;  // k is past the last step
        const Snapshot after = snapshot(t.scene.music);
        const std::string problems = madeWithSetsInPart(withoutTemporaries(after), before, request);
        EXPECT_TRUE(problems.empty()) << problems;
        EXPECT_EQ(t.scene.storedName, sc.sel);
        LibrarySwitch(disk, t.scene.store()).recover(request.musicFolder);
        const Snapshot recovered = snapshot(t.scene.music);
        EXPECT_TRUE(recovered == withoutTemporaries(after)) << differences(recovered, after);
      }
      EXPECT_GT(refused, 5) << sc.what;
    }
  }
}

// Another program holds the file of the k-th step for some tries (a scanner, the indexer), for
// every k over a whole switch. Held briefly, the step is tried again, the same step, and the
// switch is made; held for good, it gives up after 10 s and leaves everything as it was (or, at a
// step of tidying up after the switch was made, the switch made). Cancelled while it waits, the
// switch is undone.
TEST_F(LibrarySwitchTest, AFileHeldAtAnyStepIsWaitedOutOrChangesNothing) {
  using std::chrono::milliseconds;
  const std::uint64_t forever = StepFaultFileSystem::kForever;
  struct Holding {
    std::uint64_t tries;
    bool cancel;
  };
  const Holding holdings[] = {{1, false}, {3, false}, {40, false}, {forever, false}, {forever, true}};
  for (const Scenario& sc : {kScenarios[0], kEmptyScenarios[0]}) {
    for (const Holding holding : holdings) {
      int unchanged = 0;
      for (std::uint64_t k = 1;; ++k) {
        SCOPED_TRACE(std::string(sc.what) + ", step " + std::to_string(k) + " held for " +
                     (holding.tries == forever ? "good" : std::to_string(holding.tries) + " tries") +
                     (holding.cancel ? ", cancelled" : ""));
        ASSERT_LT(k, 400u);
        Attempt t(next());
        t.scene.earlierSets();
        const SwitchRequest request = t.scene.request(sc.saveBack, sc.prev, sc.sel);
        const Snapshot before = snapshot(t.scene.music);
        StepFaultFileSystem held(disk);
        held.holdAt(k, holding.tries);
        FakeRetryPauses pauses;
        if (holding.cancel) pauses.cancelAt = 3;
        fs::RetryingFileSystem files(held, pauses);
        const milliseconds start = pauses.now();
        LibrarySwitch librarySwitch(files, t.scene.store());
        LibrarySwitch::Outcome outcome = LibrarySwitch::Outcome::Done;
        std::string message;
        try {
          outcome = librarySwitch.run(request);
        } catch (const SwitchFailure& e) {
          message = e.what();
        }
        if (!held.held()) break;  // k is past the last step
        const milliseconds waited = pauses.now() - start;
        const Snapshot after = snapshot(t.scene.music);
        if (holding.tries <= 3) {
          EXPECT_EQ(message, "");
          EXPECT_EQ(outcome, LibrarySwitch::Outcome::Done);
          EXPECT_EQ(waited, milliseconds(holding.tries == 1 ? 50 : 350));
          const Snapshot expected = switched(before, request);
          EXPECT_TRUE(after == expected) << differences(after, expected);
          continue;
        }
        EXPECT_EQ(waited, milliseconds(holding.cancel ? 350 : 10000));
        if (!message.empty() || outcome == LibrarySwitch::Outcome::Cancelled) {
          ++unchanged;
          if (!holding.cancel) {
            EXPECT_NE(message.find(StepFaultFileSystem::kHeldReason), std::string::npos) << message;
            EXPECT_NE(message.find("Nothing was changed"), std::string::npos) << message;
          } else {
            EXPECT_EQ(message, "") << "a cancel is no failure";
          }
          EXPECT_TRUE(after == before) << differences(after, before);
          EXPECT_EQ(t.scene.storedName, "Lib A");
          continue;
        }
        const std::string problems = madeWithSetsInPart(withoutTemporaries(after), before, request);
        EXPECT_TRUE(problems.empty()) << problems;
        EXPECT_EQ(t.scene.storedName, sc.sel);
        LibrarySwitch(disk, t.scene.store()).recover(request.musicFolder);
        const Snapshot recovered = snapshot(t.scene.music);
        EXPECT_TRUE(recovered == withoutTemporaries(after)) << differences(recovered, after);
      }
      if (holding.tries > 3) EXPECT_GT(unchanged, 5) << sc.what;
    }
  }
}

// The process stops at the k-th step with no clean-up at all; start-up recovery then leaves
// every folder as it was before the switch or as the switch makes it, agreeing with the stored
// name, and no temporary. The sets of replaced files too: as before, or with the new set
// complete and the oldest gone; with earlier sets and without (the first switch makes their
// folder).
TEST_F(LibrarySwitchTest, CrashAtAnyStepThenRecoveryGivesBeforeOrAfter) {
  for (const Scenario& sc : allScenarios())
    for (const bool earlier : {false, true}) {
      int befores = 0, afters = 0;
      for (std::uint64_t k = 1;; ++k) {
        SCOPED_TRACE(std::string(sc.what) + (earlier ? ", earlier sets" : "") + ", crash at step " +
                     std::to_string(k));
        ASSERT_LT(k, 400u);
        Attempt t(next());
        if (earlier) t.scene.earlierSets();
        const SwitchRequest request = t.scene.request(sc.saveBack, sc.prev, sc.sel);
        const Snapshot before = snapshot(t.scene.music);
        StepFaultFileSystem crashing(disk);
        crashing.crashAt(k);
        try {
          LibrarySwitch(crashing, t.scene.store()).run(request);
        } catch (const SimulatedCrash&) {
        }
        if (!crashing.crashed()) break;
        const std::string nameAtCrash = t.scene.storedName;

        LibrarySwitch(disk, t.scene.store()).recover(request.musicFolder);
        const Snapshot after = snapshot(t.scene.music);
        const Snapshot made = switched(before, request);
        if (after == before && t.scene.storedName == "Lib A") {
          ++befores;
        } else if (after == made && t.scene.storedName == sc.sel) {
          ++afters;
        } else {
          ADD_FAILURE() << "name \"" << t.scene.storedName << "\" (at the crash \"" << nameAtCrash
                        << "\"); against before:" << differences(after, before)
                        << "\nagainst after:" << differences(after, made);
        }
      }
      EXPECT_GT(befores, 0) << sc.what;
      EXPECT_GT(afters, 0) << sc.what;
    }
}

// A failure, then a crash while the switch is being undone: recovery still ends in one of the
// two states.
TEST_F(LibrarySwitchTest, CrashWhileUndoingAFailureThenRecovery) {
  for (const Scenario& sc :
       {kScenarios[0], kScenarios[2], kEmptyScenarios[0], kEmptyScenarios[1]}) {
    for (std::uint64_t failure = 1;; ++failure) {
      ASSERT_LT(failure, 200u);
      bool failedAtAll = false;
      for (std::uint64_t crash = failure + 1;; ++crash) {
        SCOPED_TRACE(std::string(sc.what) + ", failure at " + std::to_string(failure) +
                     ", crash at " + std::to_string(crash));
        Attempt t(next());
        const SwitchRequest request = t.scene.request(sc.saveBack, sc.prev, sc.sel);
        const Snapshot before = snapshot(t.scene.music);
        StepFaultFileSystem faulty(disk);
        faulty.failAt(failure);
        faulty.crashAt(crash);
        try {
          LibrarySwitch(faulty, t.scene.store()).run(request);
        } catch (const SimulatedCrash&) {
        } catch (const SwitchFailure&) {
        }
        failedAtAll = faulty.failed();
        if (!faulty.crashed()) break;
        LibrarySwitch(disk, t.scene.store()).recover(request.musicFolder);
        const Snapshot after = snapshot(t.scene.music);
        const bool asBefore = after == before && t.scene.storedName == "Lib A";
        // A failure once the name was stored may have cost a file its place in the set.
        const bool asAfter = t.scene.storedName == sc.sel &&
                             madeWithSetsInPart(after, before, request).empty();
        EXPECT_TRUE(asBefore || asAfter) << differences(after, before);
      }
      if (!failedAtAll) break;
    }
  }
}

TEST_F(LibrarySwitchTest, RegistryFailureChangesNothingAndShowsTheRegistrysMessage) {
  for (const Scenario& sc : allScenarios()) {
    SCOPED_TRACE(sc.what);
    Attempt t(next());
    const Snapshot before = snapshot(t.scene.music);
    LibrarySwitch librarySwitch(disk, [](const std::string&) {
      throw ERegistryException("Failed to set data for 'Library Name'");
    });
    try {
      librarySwitch.run(t.scene.request(sc.saveBack, sc.prev, sc.sel));
      ADD_FAILURE() << "no failure";
    } catch (const ERegistryException& e) {
      EXPECT_STREQ(e.what(), "Failed to set data for 'Library Name'");
    }
    EXPECT_TRUE(snapshot(t.scene.music) == before) << differences(snapshot(t.scene.music), before);
  }
}

// Crash right after the journal is written: recovery must store the name before it drops the
// journal, and keeps the journal while the name cannot be stored.
TEST_F(LibrarySwitchTest, RecoveryKeepsTheJournalUntilTheNameIsStored) {
  std::uint64_t journalStep = 0;
  {
    Attempt t(next());
    StepFaultFileSystem counting(disk);
    LibrarySwitch(counting, t.scene.store()).run(t.scene.request(true));
    for (std::size_t i = 0; i < counting.log().size() && !journalStep; ++i)
      if (counting.log()[i].rfind("writeFile ", 0) == 0) journalStep = i + 1;
    ASSERT_GT(journalStep, 0u);
  }

  Attempt t(next());
  const std::string music = toProgramPath(t.scene.music);
  StepFaultFileSystem crashing(disk);
  crashing.crashAt(journalStep + 1);
  EXPECT_THROW(LibrarySwitch(crashing, t.scene.store()).run(t.scene.request(true)),
               SimulatedCrash);
  const std::string journal = LibrarySwitch::journalPath(music);
  ASSERT_TRUE(disk.exists(journal));

  LibrarySwitch failingStore(disk, [](const std::string&) {
    throw ERegistryException("Failed to set data for 'Library Name'");
  });
  EXPECT_THROW(failingStore.recover(music), ERegistryException);
  EXPECT_TRUE(disk.exists(journal));
  EXPECT_EQ(t.scene.storedName, "Lib A");

  // The same session may not start another switch on top of it.
  EXPECT_THROW(LibrarySwitch(disk, t.scene.store()).run(t.scene.request(false, "Lib B", "Lib C")),
               SwitchFailure);

  LibrarySwitch(disk, t.scene.store()).recover(music);
  EXPECT_EQ(t.scene.storedName, "Lib B");
  EXPECT_FALSE(disk.exists(journal));
  EXPECT_EQ(readText(t.scene.iTunes / kDatabase[0]), "Molvane/Lib B/" + kDatabase[0]);
  EXPECT_EQ(readText(t.scene.root / "Lib A" / kDatabase[0]), "iTunes/" + kDatabase[0]);
  // The switch finished at the start keeps what it replaced like any other.
  const stdfs::path set = t.scene.root / ".replaced" / "2026-12-12 15.04.05";
  EXPECT_EQ(readText(set / "iTunes" / kDatabase[0]), "iTunes/" + kDatabase[0]);
  EXPECT_EQ(readText(set / "Lib A" / kDatabase[0]), "Molvane/Lib A/" + kDatabase[0]);
  const Snapshot after = snapshot(t.scene.music);
  EXPECT_TRUE(withoutTemporaries(after) == after);
}

TEST_F(LibrarySwitchTest, NamesWithAnyCharacterSurviveTheJournal) {
  Attempt t(next());
#if defined(_WIN32)
  const std::string odd = "Lib %09 50% ;=new";  // Windows names hold no control characters
#else
  const std::string odd = "Lib %09\t50% \r\nnew";
#endif
  stdfs::create_directories(t.scene.root / odd);
  t.scene.file(t.scene.root / odd / kDatabase[0], "odd library");
  SwitchRequest request = t.scene.request(false, "Lib A", odd);
  request.ticked = {kDatabase[0]};

  StepFaultFileSystem crashing(disk);
  crashing.crashAt(4);  // copy, its folder's flush, journal, then the first rename
  EXPECT_THROW(LibrarySwitch(crashing, t.scene.store()).run(request), SimulatedCrash);
  LibrarySwitch(disk, t.scene.store()).recover(request.musicFolder);
  EXPECT_EQ(t.scene.storedName, odd);
  EXPECT_EQ(readText(t.scene.iTunes / kDatabase[0]), "odd library");
  for (std::size_t k = 1; k < kDatabase.size(); ++k)
    EXPECT_FALSE(stdfs::exists(t.scene.iTunes / kDatabase[k])) << kDatabase[k];
}

TEST_F(LibrarySwitchTest, ProgressCoversTheWholeSwitchAndCancelChangesNothing) {
  Attempt t(next());
  const SwitchRequest request = t.scene.request(true);
  std::uint64_t expectedTotal = 0;
  for (const LibrarySwitch::Copy& c : LibrarySwitch(disk, {}).plan(request))
    expectedTotal += disk.fileSize(c.source);
  ASSERT_GT(expectedTotal, 0u);

  std::vector<std::uint64_t> done;
  std::vector<std::string> names;
  ASSERT_EQ(LibrarySwitch(disk, t.scene.store())
                .run(request,
                     [&](std::uint64_t d, std::uint64_t total, const std::string& file) {
                       EXPECT_EQ(total, expectedTotal);
                       done.push_back(d);
                       names.push_back(file);
                       return true;
                     }),
            LibrarySwitch::Outcome::Done);
  ASSERT_FALSE(done.empty());
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), expectedTotal);
  EXPECT_EQ(names.front(), kDatabase[0]);
  EXPECT_EQ(names.back(), "Extra.mp3");

  // Cancel at each report in turn.
  for (std::size_t stopAt = 0; stopAt < done.size(); ++stopAt) {
    SCOPED_TRACE("cancel at report " + std::to_string(stopAt));
    Attempt v(next());
    const Snapshot before = snapshot(v.scene.music);
    std::size_t reports = 0;
    EXPECT_EQ(LibrarySwitch(disk, v.scene.store())
                  .run(v.scene.request(true),
                       [&](std::uint64_t, std::uint64_t, const std::string&) {
                         return reports++ < stopAt;
                       }),
              LibrarySwitch::Outcome::Cancelled);
    EXPECT_TRUE(snapshot(v.scene.music) == before) << differences(snapshot(v.scene.music), before);
    EXPECT_EQ(v.scene.storedName, "Lib A");
  }
}

TEST_F(LibrarySwitchTest, RecoveryRemovesOnlyTheProgramsLeftovers) {
  Attempt t(next());
  Scene& s = t.scene;
  const Snapshot clean = snapshot(s.music);
  for (const stdfs::path& folder : {s.iTunes, s.root, s.root / "Lib A", s.root / "Lib C"}) {
    writeText(folder / ".molvane-copy-1234", "partial");
    writeText(folder / ".molvane-0123-4.new", "staged");
  }
  writeText(s.root / ".DS_Store", "user's own");
  writeText(s.root / "Lib B" / ".molvaneish", "user's own");
  stdfs::create_directories(s.root / "Lib B" / ".molvane-folder");
  stdfs::create_directories(s.root / "Lib B" / "deeper");
  writeText(s.root / "Lib B" / "deeper" / ".molvane-x", "not ours to look at");
  Snapshot expected = snapshot(s.music);
  std::erase_if(expected, [](const auto& e) {
    return isTemporary(e.first) && e.first.find("deeper") == std::string::npos &&
           e.first.back() != '/';
  });
  ASSERT_EQ(expected.size(), clean.size() + 5);

  LibrarySwitch(disk, s.store()).recover(toProgramPath(s.music));
  EXPECT_TRUE(snapshot(s.music) == expected) << differences(snapshot(s.music), expected);
  EXPECT_EQ(s.storedName, "Lib A");
}

TEST_F(LibrarySwitchTest, AJournalThatCannotBeUnderstoodIsLeftAlone) {
  Attempt t(next());
  const std::string journal = LibrarySwitch::journalPath(toProgramPath(t.scene.music));
  const char* bad[] = {
      "",
      "Molvane switch journal 1\nmode finish\nlibrary Lib B\n",  // no end
      "Molvane switch journal 1\nmode sideways\nlibrary Lib B\nend\n",
      "Molvane switch journal 1\nmode finish\nlibrary Lib B\ncopy a\tb\t../x\t.molvane-y\t1\nend\n",
      "Molvane switch journal 1\nmode finish\nlibrary Lib%zz\nend\n",
      // The set's name is a date and time, and nothing else.
      "Molvane switch journal 1\nmode finish\nlibrary Lib B\nkeep ..\\..\\x\nend\n",
      "Molvane switch journal 1\nmode finish\nlibrary Lib B\nkeep 2026-12-12 15:04:05\nend\n",
      "Molvane switch journal 1\nmode finish\nlibrary Lib B\nkeep 2026-12-12 15.04.05 (1)\nend\n",
      "Molvane switch journal 1\nmode finish\nlibrary Lib B\nkeep \nend\n",
      // A file set aside goes into the set: without one the record cannot say where it went.
      "Molvane switch journal 1\nmode finish\nlibrary Lib B\naside a\tiTunes Library.itl\nend\n",
      "Molvane switch journal 1\nmode finish\nlibrary Lib B\nkeep 2026-12-12 15.04.05\n"
      "aside a\tiTunes Library.itl\t1\nend\n",
      "Molvane switch journal 1\nmode finish\nlibrary Lib B\nkeep 2026-12-12 15.04.05\n"
      "aside a\nend\n",
      "Molvane switch journal 1\nmode finish\nlibrary Lib B\nkeep 2026-12-12 15.04.05\n"
      "aside a\t\nend\n",
      "Molvane switch journal 1\nmode finish\nlibrary Lib B\nkeep 2026-12-12 15.04.05\n"
      "aside a\tiTunes%zz.itl\nend\n",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(disk.writeFile(journal, text));
    writeText(t.scene.iTunes / ".molvane-staged", "keep for now");
    const Snapshot before = snapshot(t.scene.music);
    EXPECT_THROW(LibrarySwitch(disk, t.scene.store()).recover(toProgramPath(t.scene.music)),
                 SwitchFailure);
    EXPECT_TRUE(snapshot(t.scene.music) == before);
    EXPECT_EQ(t.scene.storedName, "Lib A");
  }
}

// Records that would send recovery outside the folders a switch changes. Each entry is undone
// as a file the switch made (no target before, temporary gone): followed, it deletes its target.
// "<music>" and "<outside>" stand for the music folder and a folder beside it.
struct StrayJournal {
  const char* title;
  std::string folder, name;
  int line;           // the line the message names
  std::string found;  // what the message quotes from it
  std::string library = "Lib A";
  std::string temporary = ".molvane-0123456789abcdef-1.new";
  std::string backup = ".molvane-0123456789abcdef-1.old";
  std::string keep = "";  // the set of replaced files the record names, if any
};
void PrintTo(const StrayJournal& c, std::ostream* os) { *os << c.title; }

const StrayJournal kStrayJournals[] = {
    {"FolderOutsideTheMusicFolder", "<outside>", "victim.txt", 5, "<outside>"},
    {"AnotherMusicFoldersITunes", "<outside>\\iTunes", "victim.txt", 5, "<outside>\\iTunes"},
    {"TheLibrariesRoot", "<music>\\Molvane", "victim.txt", 5, "<music>\\Molvane"},
    {"AboveTheLibrariesRoot", "<music>\\Molvane\\..", "victim.txt", 5, "<music>\\Molvane\\.."},
    {"DotDotsAfterALibrary", "<music>\\Molvane\\Lib A\\..\\..\\..\\Outside", "victim.txt", 5,
     "<music>\\Molvane\\Lib A\\..\\..\\..\\Outside"},
    {"BelowALibraryFolder", "<music>\\Molvane\\Lib A\\deeper", "victim.txt", 5,
     "<music>\\Molvane\\Lib A\\deeper"},
    {"TheSetsOfReplacedFiles", "<music>\\Molvane\\.replaced", "victim.txt", 5,
     "<music>\\Molvane\\.replaced"},
    {"NameWithBackslashes", "<music>\\iTunes", "..\\..\\Outside\\victim.txt", 5,
     "..\\..\\Outside\\victim.txt"},
    {"NameWithSlashes", "<music>\\iTunes", "../../Outside/victim.txt", 5,
     "../../Outside/victim.txt"},
    {"NameDotDot", "<music>\\Molvane\\Lib A", "..", 5, ".."},
    {"NameWithAZeroByte", "<music>\\iTunes", "victim.txt\0.mp3"s, 5, "victim.txt<0x00>.mp3"},
    {"TemporaryNotOfASwitch", "<music>\\iTunes", "victim.txt", 5, ".molvane-victim.new", "Lib A",
     ".molvane-victim.new", ".molvane-victim.old"},
    {"TemporaryAndBackupOfTwoEntries", "<music>\\iTunes", "victim.txt", 5,
     ".molvane-0123456789abcdef-7.old", "Lib A", ".molvane-0123456789abcdef-1.new",
     ".molvane-0123456789abcdef-7.old"},
    {"LibraryOutsideTheRoot", "<music>\\iTunes", "victim.txt", 3, "..\\Outside", "..\\Outside"},
    {"LibraryTheScanPassesOver", "<music>\\iTunes", "victim.txt", 3, ".replaced", ".replaced"},
    {"FolderOutsideAfterTheSetOfReplacedFiles", "<outside>", "victim.txt", 6, "<outside>", "Lib A",
     ".molvane-0123456789abcdef-1.new", ".molvane-0123456789abcdef-1.old", "2026-12-12 15.04.05"},
};

class StrayJournalTest : public LibrarySwitchTest,
                         public ::testing::WithParamInterface<StrayJournal> {};

std::string placed(std::string text, const std::string& music, const std::string& outside) {
  for (const auto& [mark, path] : {std::pair{"<music>", music}, std::pair{"<outside>", outside}})
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
      text.replace(at, std::string(mark).size(), path);
  return text;
}

TEST_P(StrayJournalTest, IsRefusedWholeTouchingNothing) {
  const StrayJournal& c = GetParam();
  Attempt t(next());
  const stdfs::path outside = t.folder / "Outside";
  const std::string music = toProgramPath(t.scene.music);
  for (const stdfs::path& folder : {outside, outside / "iTunes", t.scene.music, t.scene.root,
                                    t.scene.root / "Lib A" / "deeper", t.scene.root / ".replaced",
                                    t.scene.iTunes}) {
    stdfs::create_directories(folder);
    t.scene.file(folder / "victim.txt", "victim");
  }
  // A sound entry first: refusing the record whole leaves it undone too.
  const std::string journal = LibrarySwitch::journalPath(music);
  const std::string text =
      placed("Molvane switch journal 1\nmode undo\nlibrary " + c.library +
                 (c.keep.empty() ? "" : "\nkeep " + c.keep) +
                 "\ncopy <music>\\iTunes\tCover.jpg\t.molvane-0123456789abcdef-0.new\t"
                 ".molvane-0123456789abcdef-0.old\t0\ncopy " +
                 c.folder + "\t" + c.name + "\t" + c.temporary + "\t" + c.backup + "\t0\nend\n",
             music, toProgramPath(outside));
  ASSERT_TRUE(disk.writeFile(journal, text));
  const Snapshot before = snapshot(t.folder);

  std::string message;
  try {
    LibrarySwitch(disk, t.scene.store()).recover(music);
  } catch (const SwitchFailure& e) {
    message = e.what();
  }
  EXPECT_TRUE(snapshot(t.folder) == before) << differences(snapshot(t.folder), before);
  EXPECT_EQ(t.scene.storedName, "Lib A");
  const std::string where = "line " + std::to_string(c.line) + " of \"" + shownForm(journal) + "\"";
  EXPECT_NE(message.find(where), std::string::npos) << message;
  // Folders are shown as paths, names as they are.
  const std::string placedFound = placed(c.found, music, toProgramPath(outside));
  const std::string found =
      '"' + (c.found.front() == '<' ? shownForm(placedFound) : placedFound) + '"';
  EXPECT_NE(message.find(found), std::string::npos) << message;
  EXPECT_NE(message.find("No file was touched"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Records, StrayJournalTest, ::testing::ValuesIn(kStrayJournals),
                         [](const auto& test) { return std::string(test.param.title); });

// A file set aside is one of iTunes' database files in the iTunes folder, nothing else: followed,
// each of these would move a file of the user's into the set.
TEST_F(LibrarySwitchTest, AFileSetAsideElsewhereIsRefusedWhole) {
  struct Case {
    const char* what;
    std::string folder, name, found;
  } cases[] = {
      {"a library folder", "<music>\\Molvane\\Lib A", kDatabase[0], "<music>\\Molvane\\Lib A"},
      {"outside the music folder", "<outside>", kDatabase[0], "<outside>"},
      {"below the iTunes folder", "<music>\\iTunes\\deeper", kDatabase[0],
       "<music>\\iTunes\\deeper"},
      {"a file of the user's", "<music>\\iTunes", "Cover.jpg", "Cover.jpg"},
      {"a name that climbs out", "<music>\\iTunes", "..\\..\\" + kDatabase[0],
       "..\\..\\" + kDatabase[0]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Attempt t(next());
    const stdfs::path outside = t.folder / "Outside";
    const std::string music = toProgramPath(t.scene.music);
    for (const stdfs::path& folder : {outside, t.scene.iTunes / "deeper"})
      t.scene.file(folder / kDatabase[0], "victim");
    const std::string journal = LibrarySwitch::journalPath(music);
    ASSERT_TRUE(disk.writeFile(
        journal, placed("Molvane switch journal 1\nmode finish\nlibrary Lib E\n"
                        "keep 2026-12-12 15.04.05\naside <music>\\iTunes\t" +
                            kDatabase[1] + "\naside " + c.folder + "\t" + c.name + "\nend\n",
                        music, toProgramPath(outside))));
    const Snapshot before = snapshot(t.folder);
    std::string message;
    try {
      LibrarySwitch(disk, t.scene.store()).recover(music);
    } catch (const SwitchFailure& e) {
      message = e.what();
    }
    EXPECT_TRUE(snapshot(t.folder) == before) << differences(snapshot(t.folder), before);
    EXPECT_EQ(t.scene.storedName, "Lib A");
    EXPECT_NE(message.find("line 6 of \"" + shownForm(journal) + "\""), std::string::npos)
        << message;
    const std::string placedFound = placed(c.found, music, toProgramPath(outside));
    EXPECT_NE(
        message.find('"' + (c.found.front() == '<' ? shownForm(placedFound) : placedFound) + '"'),
        std::string::npos)
        << message;
  }
}

// A record written in the middle of a switch to an empty library is followed at the next start:
// the files it names move into its set, and "Library Name" names the library.
TEST_F(LibrarySwitchTest, ARecordThatSetsFilesAsideIsFinished) {
  Attempt t(next());
  const std::string music = toProgramPath(t.scene.music);
  ASSERT_TRUE(disk.writeFile(LibrarySwitch::journalPath(music),
                             "Molvane switch journal 1\nmode finish\nlibrary Lib E\n"
                             "keep 2026-12-12 15.04.05\naside " +
                                 music + "\\iTunes\t" + kDatabase[0] + "\naside " + music +
                                 "\\iTunes\t" + kDatabase[3] + "\nend\n"));
  LibrarySwitch(disk, t.scene.store()).recover(music);
  EXPECT_EQ(t.scene.storedName, "Lib E");
  const stdfs::path set = t.scene.root / ".replaced" / "2026-12-12 15.04.05" / "iTunes";
  EXPECT_EQ(folderContents(set),
            (std::vector<std::string>{kDatabase[3] + "=iTunes/" + kDatabase[3],
                                      kDatabase[0] + "=iTunes/" + kDatabase[0]}));
  EXPECT_FALSE(stdfs::exists(t.scene.iTunes / kDatabase[0]));
  EXPECT_EQ(readText(t.scene.iTunes / kDatabase[1]), "iTunes/" + kDatabase[1]);
  EXPECT_FALSE(disk.exists(LibrarySwitch::journalPath(music)));

  // Once the set holds them, iTunes' new files of those names are its own: a record that stayed
  // behind moves nothing more.
  t.scene.file(t.scene.iTunes / kDatabase[0], "made by iTunes since");
  ASSERT_TRUE(disk.writeFile(LibrarySwitch::journalPath(music),
                             "Molvane switch journal 1\nmode finish\nlibrary Lib E\n"
                             "keep 2026-12-12 15.04.05\naside " +
                                 music + "\\iTunes\t" + kDatabase[0] + "\nend\n"));
  LibrarySwitch(disk, t.scene.store()).recover(music);
  EXPECT_EQ(readText(t.scene.iTunes / kDatabase[0]), "made by iTunes since");
  EXPECT_EQ(readText(set / kDatabase[0]), "iTunes/" + kDatabase[0]);
}

// The records above differ from a sound one only where the message says: the same record within
// the folders is followed.
TEST_F(LibrarySwitchTest, ASoundRecordOfTheSameShapeIsFollowed) {
  Attempt t(next());
  const std::string music = toProgramPath(t.scene.music);
  t.scene.file(t.scene.iTunes / "victim.txt", "made by the switch");
  t.scene.file(t.scene.root / "Lib A" / "victim.txt", "made by the switch");
  ASSERT_TRUE(disk.writeFile(LibrarySwitch::journalPath(music),
                             "Molvane switch journal 1\nmode undo\nlibrary Lib A\ncopy " + music +
                                 "\\iTunes\tvictim.txt\t.molvane-0123456789abcdef-0.new\t"
                                 ".molvane-0123456789abcdef-0.old\t0\ncopy " +
                                 music +
                                 "\\Molvane\\Lib A\tvictim.txt\t.molvane-0123456789abcdef-1.new\t"
                                 ".molvane-0123456789abcdef-1.old\t0\nend\n"));
  LibrarySwitch(disk, t.scene.store()).recover(music);
  EXPECT_FALSE(stdfs::exists(t.scene.iTunes / "victim.txt"));
  EXPECT_FALSE(stdfs::exists(t.scene.root / "Lib A" / "victim.txt"));
  EXPECT_FALSE(disk.exists(LibrarySwitch::journalPath(music)));
}

// Real faults of the real file system: the user's files are intact and the message says what
// the system said.
TEST_F(LibrarySwitchTest, ReadOnlyTargetFolderRefusesTheSwitch) {
  for (const char* folder : {"iTunes", "Molvane/Lib A"}) {
    SCOPED_TRACE(folder);
    Attempt t(next());
    const Snapshot before = snapshot(t.scene.music);
    std::string message;
    {
      ReadOnlyFolder readOnly(t.scene.music / folder);
      if (!readOnly.active()) GTEST_SKIP() << "cannot make a folder read-only here";
      try {
        LibrarySwitch(disk, t.scene.store()).run(t.scene.request(true));
      } catch (const SwitchFailure& e) {
        message = e.what();
      }
    }
    EXPECT_NE(message.find("\"" + toShownPath(t.scene.music / folder) + "\""), std::string::npos)
        << message;
    const bool systemReason = message.find(std::strerror(EROFS)) != std::string::npos ||
                              message.find(std::strerror(EACCES)) != std::string::npos;
    EXPECT_TRUE(systemReason) << message;
    EXPECT_NE(message.find("Nothing was changed"), std::string::npos);
    EXPECT_TRUE(snapshot(t.scene.music) == before) << differences(snapshot(t.scene.music), before);
    EXPECT_EQ(t.scene.storedName, "Lib A");
  }
}

// A read-only file that a pass would replace refuses the switch, as a copy would refuse it
// (CopyFileA), although the switch only renames: nothing changes, and the message names the
// file, its folder and the system's reason.
TEST_F(LibrarySwitchTest, AReadOnlyTargetRefusesTheSwitch) {
  struct Case {
    const char* what;
    const char* folder;
    const char* file;
  } cases[] = {
      {"the load replaces it in the iTunes folder", "iTunes", "Cover.jpg"},
      {"the save-back replaces it in the previous library", "Molvane/Lib A", kDatabase[1].c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Attempt t(next());
    const stdfs::path readOnly = t.scene.music / c.folder / c.file;
    stdfs::permissions(readOnly, stdfs::perms::owner_write | stdfs::perms::group_write |
                                     stdfs::perms::others_write,
                       stdfs::perm_options::remove);
    const Snapshot before = snapshot(t.scene.music);
    std::string message;
    try {
      LibrarySwitch(disk, t.scene.store()).run(t.scene.request(true));
    } catch (const SwitchFailure& e) {
      message = e.what();
    }
    EXPECT_NE(message.find("Could not copy \"" + std::string(c.file) + "\" to \"" +
                           toShownPath(t.scene.music / c.folder) + "\": "),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Nothing was changed"), std::string::npos) << message;
    EXPECT_TRUE(snapshot(t.scene.music) == before) << differences(snapshot(t.scene.music), before);
    EXPECT_EQ(t.scene.storedName, "Lib A");
    stdfs::permissions(readOnly, stdfs::perms::owner_write, stdfs::perm_options::add);
  }
}

TEST_F(LibrarySwitchTest, FullDiskRefusesTheSwitch) {
  TempDir own;
  Scene scene(own.path());
  stdfs::create_directories(scene.music);
  SmallFileSystem small(scene.music, 1024 * 1024);
  if (!small.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  scene.populate();
  scene.file(scene.root / "Lib B" / "Extra.mp3", std::string(700 * 1024, 'x'));
  const Snapshot before = snapshot(scene.music);

  std::string message;
  try {
    LibrarySwitch(disk, scene.store()).run(scene.request(true));
  } catch (const SwitchFailure& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("\"Extra.mp3\""), std::string::npos) << message;
  EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << message;
  EXPECT_TRUE(snapshot(scene.music) == before) << differences(snapshot(scene.music), before);
  EXPECT_EQ(scene.storedName, "Lib A");
}

// Four switches, each at its own time: three sets stay, and the fourth switch drops the oldest
// only once its own set is complete and on the disk, and before its journal goes, so that a
// crash in between is finished at the next start.
TEST_F(LibrarySwitchTest, AFourthSwitchDropsTheOldestSetOnlyAfterTheNewOneIsComplete) {
  Attempt t(next());
  Scene& s = t.scene;
  const std::pair<const char*, const char*> switches[] = {
      {"Lib A", "Lib B"}, {"Lib B", "Lib C"}, {"Lib C", "Lib A"}, {"Lib A", "Lib B"}};
  std::vector<std::string> made;
  Snapshot beforeFourth;
  StepFaultFileSystem steps(disk);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("switch " + std::to_string(k + 1));
    SwitchRequest request = s.request(true, switches[k].first, switches[k].second);
    request.when.minute = 10 + k;
    made.insert(made.begin(), ReplacedFiles::stamp(request.when));
    const Snapshot before = snapshot(s.music);
    if (k == 3) beforeFourth = before;
    ASSERT_EQ(LibrarySwitch(k == 3 ? static_cast<fs::FileSystem&>(steps) : disk, s.store())
                  .run(request),
              LibrarySwitch::Outcome::Done);
    const Snapshot after = snapshot(s.music);
    const Snapshot expected = switched(before, request);
    EXPECT_TRUE(after == expected) << differences(after, expected);
    const std::vector<std::string> kept(made.begin(), made.begin() + std::min(k + 1, 3));
    EXPECT_EQ(setsIn(after), kept);
  }

  // The two sets that stay are untouched.
  const Snapshot after = snapshot(s.music);
  for (const std::string& set : {made[1], made[2]})
    for (const auto& [name, entry] : beforeFourth)
      if (name.starts_with(kSets + set + "/")) {
        EXPECT_TRUE(after.count(name) && after.at(name) == entry) << name;
      }

  const std::string newest = "\\.replaced\\" + made[0] + "\\";
  const std::string oldest = "\\.replaced\\" + made[3];
  std::size_t lastKept = 0, lastFlush = 0, firstDrop = 0, lastDrop = 0, journalGone = 0;
  const std::vector<std::string>& log = steps.log();
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::string& step = log[i];
    if (step.starts_with("renameReplaceUnflushed ") && step.find(newest) != std::string::npos)
      lastKept = i + 1;
    if (step.starts_with("flushFolder ") && !firstDrop) lastFlush = i + 1;
    if ((step.starts_with("removeFile ") || step.starts_with("removeDirectory ")) &&
        step.find(oldest) != std::string::npos) {
      if (!firstDrop) firstDrop = i + 1;
      lastDrop = i + 1;
    }
    if (step == "removeFile " + LibrarySwitch::journalPath(toProgramPath(s.music)))
      journalGone = i + 1;
  }
  ASSERT_GT(lastKept, 0u);
  ASSERT_GT(firstDrop, 0u);
  EXPECT_LT(lastKept, lastFlush);
  EXPECT_LT(lastFlush, firstDrop);
  EXPECT_LT(lastDrop, journalGone);
}

// Two switches within one second keep a set each. A clock set back never costs the new set:
// it stays with the two newest others, however its time sorts.
TEST_F(LibrarySwitchTest, EverySwitchKeepsASetOfItsOwn) {
  Attempt t(next());
  Scene& s = t.scene;
  struct Step {
    const char* prev;
    const char* sel;
    LocalTime when;
    std::vector<std::string> sets;  // newest first
  };
  const Step steps[] = {
      {"Lib A", "Lib B", kWhen, {"2026-12-12 15.04.05"}},
      {"Lib B", "Lib A", kWhen, {"2026-12-12 15.04.05 (2)", "2026-12-12 15.04.05"}},
      {"Lib A", "Lib C", {2020, 1, 1, 0, 0, 0},
       {"2026-12-12 15.04.05 (2)", "2026-12-12 15.04.05", "2020-01-01 00.00.00"}},
      {"Lib C", "Lib A", {2020, 1, 1, 0, 0, 1},
       {"2026-12-12 15.04.05 (2)", "2026-12-12 15.04.05", "2020-01-01 00.00.01"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.prev) + " to " + step.sel);
    SwitchRequest request = s.request(true, step.prev, step.sel);
    request.when = step.when;
    ASSERT_EQ(LibrarySwitch(disk, s.store()).run(request), LibrarySwitch::Outcome::Done);
    EXPECT_EQ(setsIn(snapshot(s.music)), step.sets);
  }
  // The second set holds what the second switch replaced, not the first's.
  const stdfs::path second = s.root / ".replaced" / "2026-12-12 15.04.05 (2)";
  EXPECT_EQ(readText(second / "iTunes" / kDatabase[0]), "Molvane/Lib B/" + kDatabase[0]);
  EXPECT_EQ(readText(second / "Lib B" / kDatabase[0]), "Molvane/Lib B/" + kDatabase[0]);
  const stdfs::path first = s.root / ".replaced" / "2026-12-12 15.04.05";
  EXPECT_EQ(readText(first / "iTunes" / kDatabase[0]), "iTunes/" + kDatabase[0]);
  EXPECT_EQ(readText(first / "Lib A" / kDatabase[0]), "Molvane/Lib A/" + kDatabase[0]);
}

// A file that cannot move into the set is deleted as before there were sets, and the switch is
// made without a word. Nothing is ever copied for the sets: the only copies are the switch's own.
TEST_F(LibrarySwitchTest, ARenameIntoTheSetThatFailsStillCompletesTheSwitch) {
  Attempt t(next());
  t.scene.earlierSets();
  const SwitchRequest request = t.scene.request(true);
  const Snapshot before = snapshot(t.scene.music);
  std::size_t copies = 0;
  for (const LibrarySwitch::Copy& c : LibrarySwitch(disk, {}).plan(request)) copies += !c.setAside;
  FaultyFileSystem faulty(disk);
  faulty.failOn("renameReplace", "15.04.05\\iTunes\\" + kDatabase[0], fs::Error::AccessDenied,
                "Permission denied");
  EXPECT_EQ(LibrarySwitch(faulty, t.scene.store()).run(request), LibrarySwitch::Outcome::Done);
  EXPECT_EQ(t.scene.storedName, "Lib B");

  const Snapshot after = snapshot(t.scene.music);
  EXPECT_TRUE(withoutTemporaries(after) == after) << "the old file is deleted";
  const std::string problems = madeWithSetsInPart(after, before, request);
  EXPECT_TRUE(problems.empty()) << problems;
  Snapshot expected = switched(before, request);
  expected.erase(kSet + "iTunes/" + kDatabase[0]);
  EXPECT_TRUE(after == expected) << differences(after, expected);
  EXPECT_EQ(faulty.callsOf("copyToNew").size(), copies);
  EXPECT_TRUE(faulty.callsOf("copyFile").empty());
}

// The same with the real system's refusals: the sets' folder on another volume, where a rename
// cannot go and a copy is never made instead, or a folder that may not be written.
TEST_F(LibrarySwitchTest, SetsThatCannotBeWrittenCostNothingButTheSets) {
  int ran = 0;
  for (const bool otherVolume : {true, false}) {
    SCOPED_TRACE(otherVolume ? "on another volume" : "read-only");
    Attempt t(next());
    const stdfs::path sets = t.scene.root / ".replaced";
    stdfs::create_directories(sets);
    // Lib C holds all four database files. A switch that must move one into a set that cannot
    // take it is refused whole (AnEmptyLibraryIsRefusedWhenTheSetCannotTakeTheFiles).
    const SwitchRequest request = t.scene.request(true, "Lib A", "Lib C");
    Snapshot expected = switched(snapshot(t.scene.music), request);
    std::erase_if(expected,
                  [](const auto& e) { return e.first.starts_with(kSets) && e.first != kSets; });
    {
      std::unique_ptr<SmallFileSystem> volume;
      std::unique_ptr<ReadOnlyFolder> readOnly;
      if (otherVolume)
        volume = std::make_unique<SmallFileSystem>(sets, std::size_t{1} << 20);
      else
        readOnly = std::make_unique<ReadOnlyFolder>(sets);
      if (otherVolume ? !volume->mounted() : !readOnly->active()) continue;
      ++ran;
      EXPECT_EQ(LibrarySwitch(disk, t.scene.store()).run(request), LibrarySwitch::Outcome::Done);
      EXPECT_TRUE(folderContents(sets).empty());
    }
    EXPECT_EQ(t.scene.storedName, "Lib C");
    const Snapshot after = snapshot(t.scene.music);
    EXPECT_TRUE(after == expected) << differences(after, expected);
  }
  if (!ran) GTEST_SKIP() << "needs root to mount a file system or make a folder read-only";
}

// A journal that names no set (as one from before there were sets) is finished as it was then:
// the replaced files are deleted.
TEST_F(LibrarySwitchTest, AJournalWithoutASetIsFinishedWithoutOne) {
  Attempt t(next());
  // Lib C holds all four database files: nothing leaves into a set, which such a record had not.
  const SwitchRequest request = t.scene.request(true, "Lib A", "Lib C");
  const Snapshot before = snapshot(t.scene.music);
  StepFaultFileSystem crashing(disk);
  crashing.crashAt(13);  // eight copies, two folders flushed, the journal, then inside the renames
  EXPECT_THROW(LibrarySwitch(crashing, t.scene.store()).run(request), SimulatedCrash);
  const std::string journal = LibrarySwitch::journalPath(request.musicFolder);
  std::string text;
  ASSERT_TRUE(disk.readFile(journal, text));
  const std::size_t keep = text.find("\nkeep ");
  ASSERT_NE(keep, std::string::npos) << text;
  text.erase(keep + 1, text.find('\n', keep + 1) - keep);
  ASSERT_TRUE(disk.writeFile(journal, text));

  LibrarySwitch(disk, t.scene.store()).recover(request.musicFolder);
  EXPECT_EQ(t.scene.storedName, "Lib C");
  const Snapshot after = snapshot(t.scene.music);
  const Snapshot expected = promised(before, request);
  EXPECT_TRUE(after == expected) << differences(after, expected);
}

}  // namespace
