/*
 * Tests that RetryingFileSystem, wrapped around a fault-injecting file system over the real disk,
 * waits out a held file with growing pauses for at most ten seconds, answers other failures at
 * once, names the programs holding a file when it gives up, and stops on a cancel. Each case
 * starts from a folder holding the library file with "old", a staged file with "new" and a folder
 * "Lib", and checks the folder afterwards. FakeRetryPauses records each pause and resume instead
 * of sleeping. The last test checks that ShownRetryPauses shows a waiting message only once half a
 * second has passed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FakeRetryPauses.h"
#include "RecordingProgressDisplay.h"
#include "ShownRetryPauses.h"
#include "StepFaultFileSystem.h"
#include "SystemFileSystem.h"
#include "TempDir.h"
#include "files/RetryingFileSystem.h"

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The file the steps act on, and the name shown while most kinds of step wait.
const std::string kLibraryFile = "iTunes Library.itl";

// A file held for good by a program that the system can name.
class NamedHolders : public StepFaultFileSystem {
public:
  using StepFaultFileSystem::StepFaultFileSystem;
  // Returned as-is by holdersOf; a test fills it before the step gives up.
  std::vector<fs::Holder> holders;
  std::vector<std::string> askedAbout;
  // Records the paths it is asked about, so a test can check which ones the retrying layer looks
  // up.
  std::vector<fs::Holder> holdersOf(const std::vector<std::string>& paths) override {
    askedAbout = paths;
    return holders;
  }
};

// One kind of step a change of files is made of, on a folder holding "iTunes Library.itl",
// a temporary beside it and a folder "Lib".
struct StepKind {
  // Label used in the trace of each case.
  const char* what;
  std::function<fs::Result(fs::FileSystem&, const std::string& folder)> run;
  // The name a user is shown while it waits.
  std::string shown;
  // What the folder holds once the step is done.
  std::vector<std::string> after;
};

// Joins with a backslash, so in("C:\x", "Lib") gives "C:\x\Lib".
std::string in(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

// Files are listed as name=text and folders as name/; a step that gives up must leave the folder
// exactly so.
const std::vector<std::string> kBefore = {".molvane-staged=new", "Lib/",
                                          "iTunes Library.itl=old"};

// For replace, the shown name is the target rather than the staged source; for set aside, it is
// the source being moved away.
const StepKind kKinds[] = {
    {"copy",
     [](fs::FileSystem& f, const std::string& d) {
       return f.copyToNew(in(d, kLibraryFile), in(d, "Lib\\.molvane-copy"));
     },
     kLibraryFile,
     {".molvane-staged=new", "Lib/", "Lib/.molvane-copy=old", "iTunes Library.itl=old"}},
    {"replace",
     [](fs::FileSystem& f, const std::string& d) {
       return f.renameReplace(in(d, ".molvane-staged"), in(d, kLibraryFile));
     },
     kLibraryFile,
     {"Lib/", "iTunes Library.itl=new"}},
    {"set aside",
     [](fs::FileSystem& f, const std::string& d) {
       return f.renameReplaceUnflushed(in(d, kLibraryFile), in(d, ".molvane-aside"));
     },
     kLibraryFile,
     {".molvane-aside=old", ".molvane-staged=new", "Lib/"}},
    {"delete",
     [](fs::FileSystem& f, const std::string& d) { return f.removeFile(in(d, kLibraryFile)); },
     kLibraryFile,
     {".molvane-staged=new", "Lib/"}},
    {"create folder",
     [](fs::FileSystem& f, const std::string& d) { return f.createDirectory(in(d, "New")); },
     "New",
     {".molvane-staged=new", "Lib/", "New/", "iTunes Library.itl=old"}},
};

struct Holding {
  std::uint64_t tries;  // how many tries find the file held
  // Whether the step ends in success.
  bool done;
  // The summed pauses: 3 held tries take 50+100+200 = 350 ms; 14 held tries take five pauses to
  // 1550 ms, eight of 1 s to 9550 ms, and a fourteenth cut to 450 ms.
  std::chrono::milliseconds waited;
};
// The pauses grow 50, 100, 200, 400, 800 ms, then 1 s each, the last cut to end at 10 s: the
// 15th try, the last, comes at 10 s.
const Holding kHoldings[] = {
    {1, true, 50ms},
    {3, true, 350ms},
    {14, true, 10000ms},
    {15, false, 10000ms},
    {40, false, 10000ms},
    {StepFaultFileSystem::kForever, false, 10000ms},
};

// Shares one folder, the real disk and one fake pause source among the single-case tests.
class RetryingFileSystemTest : public ::testing::Test {
protected:
  void SetUp() override {
    writeText(dir.path() / kLibraryFile, "old");
    writeText(dir.path() / ".molvane-staged", "new");
    stdfs::create_directory(dir.path() / "Lib");
  }
  TempDir dir;
  SystemFileSystem disk;
  FakeRetryPauses pauses;
};

TEST_F(RetryingFileSystemTest, AHeldFileIsWaitedOutForTenSecondsAtMostAtEveryKindOfStep) {
  for (const StepKind& kind : kKinds)
    for (const Holding& holding : kHoldings) {
      // Names the step and holding, so a failure shows which of the 30 cases broke.
      SCOPED_TRACE(std::string(kind.what) + ", held for " +
                   (holding.tries == StepFaultFileSystem::kForever
                        ? std::string("good")
                        : std::to_string(holding.tries) + " tries"));
      // A fresh folder per case, since a step that succeeds changes it.
      TempDir d;
      writeText(d.path() / kLibraryFile, "old");
      writeText(d.path() / ".molvane-staged", "new");
      stdfs::create_directory(d.path() / "Lib");
      NamedHolders held(disk);
      // The first step is held for holding.tries tries; kForever keeps it held.
      held.holdAt(1, holding.tries);
      FakeRetryPauses fake;
      fs::RetryingFileSystem files(held, fake);

      const fs::Result r = kind.run(files, d.programPath());

      EXPECT_EQ(r.ok(), holding.done) << r.reason;
      // The fake clock reads 1,000,000 ms before any pause, so the difference is the time spent
      // pausing.
      EXPECT_EQ(fake.elapsed() - std::chrono::milliseconds{1000000}, holding.waited);
      ASSERT_FALSE(fake.pauses.empty());
      EXPECT_EQ(fake.pauses.front().length, 50ms);
      // The wait is closed by exactly one resume, whether the step succeeded or gave up.
      EXPECT_EQ(fake.resumes, 1);
      for (const FakeRetryPauses::Pause& p : fake.pauses) {
        EXPECT_EQ(p.file, kind.shown);
        EXPECT_LE(p.length, 1000ms);
      }
      // Held for good, the step is tried 15 times in all.
      EXPECT_EQ(held.heldTries(), holding.done ? holding.tries + 1 : 15u);
      if (holding.done) {
        EXPECT_EQ(folderContents(d.path()), kind.after);
      } else {
        EXPECT_TRUE(r.inUse);
        EXPECT_EQ(r.reason, StepFaultFileSystem::kHeldReason);
        EXPECT_EQ(folderContents(d.path()), kBefore);
      }
    }
}

TEST_F(RetryingFileSystemTest, OtherFailuresAreAnsweredAtOnce) {
  StepFaultFileSystem faulty(disk);
  // A plain failure on the first step, not a held file.
  faulty.failAt(1);
  fs::RetryingFileSystem files(faulty, pauses);
  const fs::Result r = files.removeFile(in(dir.programPath(), kLibraryFile));
  EXPECT_EQ(r.reason, StepFaultFileSystem::kReason);
  // One step only: no retry for a failure that is not a held file.
  EXPECT_EQ(faulty.steps(), 1u);
  EXPECT_TRUE(pauses.pauses.empty());
  EXPECT_EQ(pauses.resumes, 0);
  // A missing file is no file in use either.
  EXPECT_FALSE(files.removeFile(in(dir.programPath(), "Missing.itl")));
  EXPECT_TRUE(pauses.pauses.empty());
}

TEST_F(RetryingFileSystemTest, GivingUpNamesTheProgramsThatHoldTheFile) {
  NamedHolders held(disk);
  held.holdAt(1, StepFaultFileSystem::kForever);
  held.holders = {{"Windows Security", "MsMpEng.exe"}};
  fs::RetryingFileSystem files(held, pauses);
  const std::string staged = in(dir.programPath(), ".molvane-staged");
  const std::string target = in(dir.programPath(), kLibraryFile);
  // A rename involves two paths, and both are asked about.
  const fs::Result r = files.renameReplace(staged, target);
  EXPECT_EQ(r.reason, std::string(StepFaultFileSystem::kHeldReason) +
                          ". \"iTunes Library.itl\" is open in \"Windows Security\" (MsMpEng.exe)");
  EXPECT_EQ(held.askedAbout, (std::vector<std::string>{staged, target}));

  held.holders = {{"Windows Security", "MsMpEng.exe"}, {"Dropbox", ""}};
  // Holders are joined with ", and in ", and one with an empty program file name gets no
  // parenthesis.
  EXPECT_EQ(fs::RetryingFileSystem::heldText(kLibraryFile, held.holders),
            "\"iTunes Library.itl\" is open in \"Windows Security\" (MsMpEng.exe), and in "
            "\"Dropbox\"");
  // No holders give empty text, so nothing is added to the reason.
  EXPECT_EQ(fs::RetryingFileSystem::heldText(kLibraryFile, {}), "");
}

TEST_F(RetryingFileSystemTest, CancelWhileWaitingChangesNothing) {
  StepFaultFileSystem held(disk);
  held.holdAt(1, StepFaultFileSystem::kForever);
  // The fourth pause answers with a cancel.
  pauses.cancelAt = 4;
  fs::RetryingFileSystem files(held, pauses);
  const fs::Result r = files.renameReplace(in(dir.programPath(), ".molvane-staged"),
                                           in(dir.programPath(), kLibraryFile));
  EXPECT_EQ(r.error, fs::Error::Cancelled);
  // The cancelled pause is still recorded, and the wait still ends with one resume.
  EXPECT_EQ(pauses.pauses.size(), 4u);
  EXPECT_EQ(pauses.resumes, 1);
  EXPECT_EQ(folderContents(dir.path()), kBefore);
}

TEST_F(RetryingFileSystemTest, AfterACancelTheUndoingStepsWaitTheirWholeTime) {
  StepFaultFileSystem held(disk);
  fs::RetryingFileSystem files(held, pauses);
  held.holdAt(1, StepFaultFileSystem::kForever);
  // The second pause cancels this delete, which is left undone.
  pauses.cancelAt = 2;
  EXPECT_EQ(files.removeFile(in(dir.programPath(), kLibraryFile)).error, fs::Error::Cancelled);
  // The next step, held for three tries, is an undo: the cancel is not answered again.
  held.holdAt(2, 3);
  const fs::Result r = files.renameReplace(in(dir.programPath(), ".molvane-staged"),
                                           in(dir.programPath(), kLibraryFile));
  EXPECT_TRUE(r.ok()) << r.reason;
  // Three held tries plus the one that succeeds.
  EXPECT_EQ(held.heldTries(), 4u);
  EXPECT_EQ(folderContents(dir.path()), (std::vector<std::string>{"Lib/", "iTunes Library.itl=new"}));
}

TEST(ShownRetryPausesTest, SaysWhatItWaitsForOnceHalfASecondHasPassed) {
  RecordingProgressDisplay display;
  ShownRetryPauses shown(&display, "Molvane");
  // The second argument is how long the wait has lasted so far; below 500 ms the display gets
  // empty text.
  EXPECT_TRUE(shown.pause(kLibraryFile, 0ms, 1ms));
  EXPECT_TRUE(shown.pause(kLibraryFile, 350ms, 1ms));
  EXPECT_TRUE(shown.pause(kLibraryFile, 750ms, 1ms));
  ASSERT_EQ(display.pauses.size(), 3u);
  EXPECT_EQ(display.pauses[0], "");
  EXPECT_EQ(display.pauses[1], "");
  EXPECT_EQ(display.pauses[2],
            "Molvane: Waiting for \"iTunes Library.itl\", which another program has open...");
  // Makes the display answer a pause with a cancel, so pause returns false.
  display.cancelWaiting = true;
  const auto before = shown.now();
  EXPECT_FALSE(shown.pause(kLibraryFile, 900ms, 20ms));
  // A display that answers at once still leaves the pause its length.
  EXPECT_GE(shown.now() - before, 20ms);
  // Passes the end of the wait on to the display once.
  shown.resume();
  EXPECT_EQ(display.resumes, 1);
}

}  // namespace
