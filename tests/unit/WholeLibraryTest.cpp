#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DatabaseFileContent.h"
#include "DatabaseFiles.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "ReplacedFiles.h"
#include "TempFolderInMemory.h"
#include "controls/TRadioGroup.h"

namespace stdfs = std::filesystem;

namespace {

// Which of the four database files a folder holds.
struct FileSet {
  const char* what;
  std::vector<std::string> names;
};
std::vector<FileSet> fileSets() {
  std::vector<FileSet> sets = {{"all four", kDatabase}, {"none", {}}};
  const char* missing[] = {"all but the .itl", "all but the .xml", "all but the Extras",
                           "all but the Genius"};
  for (std::size_t k = 0; k < kDatabase.size(); ++k) {
    FileSet s{missing[k], kDatabase};
    s.names.erase(s.names.begin() + static_cast<std::ptrdiff_t>(k));
    sets.push_back(s);
  }
  sets.push_back({"only the .itl", {kDatabase[0]}});
  return sets;
}

// Every file below a folder with its text, the kept sets left out: "relative/path" -> text.
using Files = std::map<std::string, std::string>;
Files filesBelow(const stdfs::path& folder) {
  Files out;
  if (!stdfs::exists(folder)) return out;
  for (const auto& e : stdfs::recursive_directory_iterator(folder)) {
    const std::string relative = e.path().lexically_relative(folder).generic_string();
    if (relative.starts_with(".replaced") || !e.is_regular_file()) continue;
    out[relative] = readText(e.path());
  }
  return out;
}

std::string listed(const Files& files) {
  std::string out;
  for (const auto& [name, text] : files) out += "\n  " + name + ": " + text;
  return out;
}

// The newest kept set's files, "origin/name" -> text.
Files newestSet(const MolvaneHome& h) {
  const std::vector<std::string> sets = MolvaneHome::namesIn(h.librariesRoot / ".replaced");
  Files out;
  for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
    if (!ReplacedFiles::isSetName(*it)) continue;
    for (const auto& [name, text] : filesBelow(h.librariesRoot / ".replaced" / *it))
      if (name != "Switch.txt") out[name] = text;
    break;
  }
  return out;
}

// "Lib A" is active with one set of the four files; the iTunes folder holds another, which
// iTunes has worked on since (so that a save-back shows); "Lib B", made active through the
// window, a third. Every file names the library it was born in.
TEST(WholeLibrary, TheITunesFolderHoldsExactlyTheTargetsFilesAndUndoPutsBackTheRest) {
  const TempFolderInMemory inMemory;
  const std::vector<FileSet> sets = fileSets();
  for (const FileSet& active : sets)
    for (const FileSet& inITunes : sets)
      for (const FileSet& target : sets)
        for (const bool saveBack : {true, false}) {
          SCOPED_TRACE(std::string("Lib A: ") + active.what + "; iTunes folder: " +
                       inITunes.what + "; Lib B: " + target.what +
                       (saveBack ? "; saving back" : ""));
          MolvaneHome h;
          stdfs::create_directories(h.iTunes);
          h.library("Lib A", {"Notes.txt"});
          h.library("Lib B");
          for (const std::string& n : active.names)
            writeDatabaseFile(h.librariesRoot / "Lib A", n, "Lib A");
          for (const std::string& n : inITunes.names)
            writeDatabaseFile(h.iTunes, n, "Lib A", "as iTunes left it");
          for (const std::string& n : target.names)
            writeDatabaseFile(h.librariesRoot / "Lib B", n, "Lib B");
          h.settings("Lib A", saveBack, false);
          h.start();
          h.reporter.answer = true;
          const Files iTunesBefore = filesBelow(h.iTunes);
          const Files aBefore = filesBelow(h.librariesRoot / "Lib A");
          const Files bBefore = filesBelow(h.librariesRoot / "Lib B");

          TForm1& f = h.form1();
          f.LibGroup->userSelect(h.slotOf("Lib B"));
          f.Button2->userClick();
          ASSERT_TRUE(h.reporter.messages.empty()) << h.reporter.messages[0];
          ASSERT_EQ(h.storedText("Library Name"), "Lib B");
          // A library without "iTunes Library.itl" is a new library for iTunes: it is asked.
          const bool noItl = target.names.empty() || target.names[0] != kDatabase[0];
          EXPECT_EQ(h.reporter.questions.size(), noItl ? 1u : 0u);

          // The iTunes folder holds exactly Lib B's database files.
          EXPECT_EQ(filesBelow(h.iTunes), bBefore) << listed(filesBelow(h.iTunes));
          EXPECT_EQ(filesBelow(h.librariesRoot / "Lib B"), bBefore);
          // Lib A takes what the iTunes folder held, keeping what it lacked; or is untouched.
          Files aWant = aBefore;
          if (saveBack)
            for (const auto& [name, text] : iTunesBefore) aWant[name] = text;
          EXPECT_EQ(filesBelow(h.librariesRoot / "Lib A"), aWant)
              << listed(filesBelow(h.librariesRoot / "Lib A"));
          // Every file that left a folder is in the switch's set.
          Files keptWant;
          for (const auto& [name, text] : iTunesBefore) keptWant["iTunes/" + name] = text;
          if (saveBack)
            for (const auto& [name, text] : iTunesBefore)
              if (aBefore.count(name)) keptWant["Lib A/" + name] = aBefore.at(name);
          EXPECT_EQ(newestSet(h), keptWant) << listed(newestSet(h));
          // No folder holds a file born in another library.
          for (const auto& [name, text] : filesBelow(h.iTunes))
            EXPECT_EQ(databaseFileBornIn(text), "Lib B") << name;
          for (const char* library : {"Lib A", "Lib B"})
            for (const auto& [name, text] : filesBelow(h.librariesRoot / library))
              if (name != "Notes.txt") {
                EXPECT_EQ(databaseFileBornIn(text), library) << name;
              }

          // The undo gives the iTunes folder and Lib A back what they held. A switch that
          // replaced nothing keeps no set, and has nothing to undo.
          if (iTunesBefore.empty()) {
            EXPECT_TRUE(MolvaneHome::namesIn(h.librariesRoot / ".replaced").empty());
            continue;
          }
          f.UndoLastSwitch(nullptr);
          ASSERT_TRUE(h.reporter.messages.empty()) << h.reporter.messages[0];
          EXPECT_EQ(h.storedText("Library Name"), "Lib A");
          EXPECT_EQ(filesBelow(h.iTunes), iTunesBefore) << listed(filesBelow(h.iTunes));
          EXPECT_EQ(filesBelow(h.librariesRoot / "Lib A"), aBefore);
          EXPECT_EQ(filesBelow(h.librariesRoot / "Lib B"), bBefore);
        }
}

// Neither library has a Genius database; iTunes makes one while "Lib B" is active. Undoing the
// switch gives the iTunes folder "Lib A"'s files only: the Genius database goes with "Lib B",
// saved into it first when asked, and kept in the undo's set; undoing the undo brings it back.
TEST(WholeLibrary, AnUndoTakesWhatITunesMadeSinceWithTheLibraryItBelongsTo) {
  const TempFolderInMemory inMemory;
  for (const bool saveBack : {true, false}) {
    SCOPED_TRACE(saveBack ? "saving back" : "not saving back");
    MolvaneHome h;
    const std::vector<std::string> three(kDatabase.begin(), kDatabase.begin() + 3);
    for (const std::string& n : three) {
      writeDatabaseFile(h.librariesRoot / "Lib A", n, "Lib A");
      writeDatabaseFile(h.iTunes, n, "Lib A");
      writeDatabaseFile(h.librariesRoot / "Lib B", n, "Lib B");
    }
    h.settings("Lib A", saveBack, false);
    h.start();
    h.reporter.answer = true;
    const Files iTunesBefore = filesBelow(h.iTunes);
    TForm1& f = h.form1();
    f.LibGroup->userSelect(h.slotOf("Lib B"));
    f.Button2->userClick();
    ASSERT_EQ(h.storedText("Library Name"), "Lib B");
    writeDatabaseFile(h.iTunes, kDatabase[3], "Lib B", "made by iTunes");
    const Files iTunesMade = filesBelow(h.iTunes);

    f.UndoLastSwitch(nullptr);
    ASSERT_TRUE(h.reporter.messages.empty()) << h.reporter.messages[0];
    EXPECT_EQ(h.storedText("Library Name"), "Lib A");
    EXPECT_EQ(filesBelow(h.iTunes), iTunesBefore) << listed(filesBelow(h.iTunes));
    EXPECT_FALSE(stdfs::exists(h.librariesRoot / "Lib A" / kDatabase[3]));
    EXPECT_EQ(stdfs::exists(h.librariesRoot / "Lib B" / kDatabase[3]), saveBack);
    if (saveBack) {
      EXPECT_EQ(readText(h.librariesRoot / "Lib B" / kDatabase[3]),
                iTunesMade.at(kDatabase[3]));
    }
    EXPECT_EQ(newestSet(h).count("iTunes/" + kDatabase[3]), 1u) << listed(newestSet(h));

    f.UndoLastSwitch(nullptr);
    ASSERT_TRUE(h.reporter.messages.empty()) << h.reporter.messages[0];
    EXPECT_EQ(h.storedText("Library Name"), "Lib B");
    EXPECT_EQ(filesBelow(h.iTunes), iTunesMade) << listed(filesBelow(h.iTunes));
  }
}

}  // namespace
