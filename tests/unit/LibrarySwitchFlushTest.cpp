#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "LibrarySwitch.h"
#include "Locations.h"
#include "MolvaneHome.h"  // SystemFileSystem
#include "StepFaultFileSystem.h"
#include "TempDir.h"

namespace stdfs = std::filesystem;

namespace {

// The order in which a switch makes its steps durable, folder by folder: the copies are on the
// disk before the journal names them; every old file is moved aside, and that flushed, before any
// new one takes its place; and every rename is flushed before "Library Name" names the new
// library. (What it replaced moves into its set afterwards.) The crash-state explorer shows why
// each is needed; this checks the order in the calls a real switch makes.
TEST(LibrarySwitchFlushTest, EachRoundIsFlushedBeforeTheNextReliesOnIt) {
  TempDir dir;
  const stdfs::path music = dir.path() / "My Music";
  const std::vector<std::string> names = {"iTunes Library.itl", "iTunes Music Library.xml",
                                          "Cover.jpg"};
  for (const char* folder : {"iTunes", "Molvane/Lib A", "Molvane/Lib B"}) {
    stdfs::create_directories(music / folder);
    for (const std::string& name : names) writeText(music / folder / name, folder + name);
  }
  SwitchRequest request;
  request.musicFolder = toProgramPath(music);
  request.previousLibrary = "Lib A";
  request.selectedLibrary = "Lib B";
  request.ticked = names;
  request.saveBack = true;

  SystemFileSystem disk;
  StepFaultFileSystem steps(disk);
  std::size_t stepsWhenStored = 0;
  std::string stored;
  LibrarySwitch librarySwitch(steps, [&](const std::string& name) {
    stepsWhenStored = steps.log().size();
    stored = name;
  });
  ASSERT_EQ(librarySwitch.run(request), LibrarySwitch::Outcome::Done);
  EXPECT_EQ(stored, "Lib B");
  for (const std::string& name : names) {
    EXPECT_EQ(readText(music / "iTunes" / name), "Molvane/Lib B" + name);
    EXPECT_EQ(readText(music / "Molvane/Lib A" / name), "iTunes" + name);
  }

  const std::string journal = LibrarySwitch::journalPath(request.musicFolder);
  const std::vector<std::string>& log = steps.log();
  std::size_t journalWritten = 0;
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i] == "writeFile " + journal) journalWritten = i;
  ASSERT_GT(journalWritten, 0u);
  for (const std::string& folder : {Locations::iTunesFolder(request.musicFolder),
                                    Locations::libraryFolder(request.musicFolder, "Lib A")}) {
    SCOPED_TRACE(folder);
    // Positions of this folder's steps.
    std::vector<std::size_t> copies, asides, ins, flushes;
    for (std::size_t i = 0; i < stepsWhenStored; ++i) {
      const std::string& step = log[i];
      if (step == "flushFolder " + folder) flushes.push_back(i);
      if (step.starts_with("copyToNew ") && step.find(" -> " + folder + "\\") != std::string::npos)
        copies.push_back(i);
      if (!step.starts_with("renameReplaceUnflushed " + folder + "\\")) continue;
      EXPECT_FALSE(step.starts_with("renameReplace ")) << step;
      (step.size() > 4 && step.compare(step.size() - 4, 4, ".old") == 0 ? asides : ins).push_back(i);
    }
    ASSERT_EQ(copies.size(), names.size());
    ASSERT_EQ(asides.size(), names.size());
    ASSERT_EQ(ins.size(), names.size());
    auto flushedBetween = [&](std::size_t after, std::size_t before) {
      return std::any_of(flushes.begin(), flushes.end(),
                         [&](std::size_t f) { return f > after && f < before; });
    };
    const std::size_t lastCopy = *std::max_element(copies.begin(), copies.end());
    const std::size_t lastAside = *std::max_element(asides.begin(), asides.end());
    const std::size_t firstIn = *std::min_element(ins.begin(), ins.end());
    const std::size_t lastIn = *std::max_element(ins.begin(), ins.end());
    EXPECT_TRUE(flushedBetween(lastCopy, journalWritten));
    EXPECT_LT(journalWritten, *std::min_element(asides.begin(), asides.end()));
    EXPECT_LT(lastAside, firstIn);
    EXPECT_TRUE(flushedBetween(lastAside, firstIn));
    EXPECT_TRUE(flushedBetween(lastIn, stepsWhenStored));
  }
}

}  // namespace
