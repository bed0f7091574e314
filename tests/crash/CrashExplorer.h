#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CrashModel.h"
#include "FakeRetryPauses.h"
#include "Fakes.h"
#include "Main.h"
#include "NewLibName.h"
#include "Services.h"
#include "TextShortcuts.h"
#include "headless/HeadlessBackend.h"

// Runs one way the program writes on the model disk and registry, then, for every instant of the
// run and every state a power cut at that instant could leave (CrashModel.h), starts the program
// on that state, as a user would after the power came back, and checks what it finds.
namespace crash {

// Where the program finds everything in the worlds the explorer makes.
inline const char* const kHomeDrive = "C:";
inline const char* const kHomePath = "\\Users\\me";
inline const char* const kMusicFolder = "C:\\Users\\me\\My Documents\\My Music";
inline const char* const kDesktop = "C:\\Users\\me\\Desktop";
inline const char* const kSettingsKey = "HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane";
inline const char* const kHivePath = "C:\\config\\molvane\\registry\\HKEY_LOCAL_MACHINE.reg";

// The program, started on a model world: both windows over the headless controls, the fakes
// for what no operation here writes through.
class Program {
public:
  Program(ModelFileSystem& files, reg::Backend& registry);
  TForm1& main() { return *form1_; }
  TForm2& dialog() { return *form2_; }
  // What plays the user in menus and modal windows.
  HeadlessBackend& backend() { return backend_; }
  RecordingReporter reporter;

private:
  // The wastebasket: a folder of the model disk outside the music folder, reached by renaming
  // the library's folder there, as the systems' own wastebaskets do on one volume.
  class ModelTrash : public Trash {
  public:
    explicit ModelTrash(ModelFileSystem& files) : files_(files) {}
    std::string name() const override { return "Recycle Bin"; }
    std::string moveToTrash(const std::string& folder) override;

  private:
    ModelFileSystem& files_;
  };

  HeadlessBackend backend_;
  RecordingShell shell_;
  FixedClock clock_;
  std::unique_ptr<ModelTrash> trash_;
  // The desktop's shortcuts: files of the model disk, written as the Linux program writes them.
  std::unique_ptr<TextShortcuts> shortcuts_;
  // The program's files layer: the model disk, with a step that another program holds tried
  // again after pauses that take no time.
  FakeRetryPauses pauses_;
  std::unique_ptr<fs::RetryingFileSystem> files_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<TApplication> app_;
  TForm1* form1_ = nullptr;
  TForm2* form2_ = nullptr;
};

// One model world running: its disk and registry as the program sees them, recording steps.
class Run {
public:
  Run(RegistryKind kind, const World& start);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  World live;  // every step kept
  Timeline timeline;
  ModelFileSystem files;
  ModelRegistry registry;
};

// One way the program writes.
struct Operation {
  std::string name;  // "switch with save-back"
  // Lays the world out; nothing here is explored.
  std::function<void(ModelFileSystem&, HiveFormat::Hive&)> setUp;
  // The program is started; then this is what the user does.
  std::function<void(Program&)> act;
  // Whether to cut the power again while the program puts a cut run in order at its start.
  bool cutRecoveryToo = false;
  // The library the user's record of the active library names once the operation is done (the
  // library whose files the iTunes folder then holds); empty where the operation leaves the
  // record alone.
  std::string recordAfter = {};
  // The operation is the program's start itself (the first start's seeding): what starting
  // writes is explored, and act may do nothing.
  bool atStart = false;
  // The desktop's shortcuts and the list of them must be on the side of the folders (as before
  // the operation, or as after it), not only each on a side of its own: they follow a rename.
  bool shortcutsFollowFolders = false;
  // Another program has the file whose path ends so open for its first heldTries tries, while
  // the operation runs (not at the start after a cut): the program waits and tries the same step
  // again.
  std::string heldName = {};
  int heldTries = 0;
  int heldSkip = 0;  // the steps on it before it is held
};

struct Limits {
  // Crash states tried at one instant at most; beyond, the states with fewest losses and a
  // sample of the rest.
  std::size_t perInstant = 1u << 12;
  // First-cut states whose recovery is cut again, at most; the rest are spread evenly.
  std::size_t recoveriesCut = 1u << 30;
  std::uint32_t seed = 1;
};

struct Finding {
  std::size_t states = 0;  // distinct crash states checked
  std::size_t broken = 0;  // of which broke a promise
  std::size_t steps = 0;   // steps of the run
  // The smallest broken state (earliest instant, then fewest losses) and what it broke.
  std::string smallest;
  std::size_t smallestInstant = 0;
};

// How a run of the operation is done: the real program by default; a test may put in its own,
// to show that the explorer catches a program known to be wrong.
using Runner = std::function<void(Run& run, const Operation& operation)>;

Finding explore(const Operation& operation, RegistryKind kind, const Limits& limits,
                const Runner& runner = {});

// Every way the program writes, as the explorer runs them.
const std::vector<Operation>& operations();

// "12,345"
std::string grouped(std::size_t n);

}  // namespace crash
