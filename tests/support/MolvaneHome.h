#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Fakes.h"
#include "FaultyFileSystem.h"
#include "MemoryRegistry.h"
#include "RecordingTrash.h"
#include "Services.h"
#include "TempDir.h"
#include "controls/TApplication.h"
#include "headless/HeadlessBackend.h"

#include "SystemFileSystem.h"

class TForm1;
class TForm2;

// A whole program on the headless backend, over a temporary home folder and a registry in
// memory: arrange the folders and settings, then start() creates both windows as the program's
// entry does. Files go through a FaultyFileSystem over the real one, so a test can make a
// single operation fail.
class MolvaneHome {
public:
  MolvaneHome();
  ~MolvaneHome();

  TempDir temp;
  std::filesystem::path home, music, iTunes, librariesRoot;

  SystemFileSystem disk;
  FaultyFileSystem files{disk};
  MemoryRegistry registry;
  RecordingShell shell;
  FixedClock clock;
  // The wastebasket removed libraries go to: a folder beside the home.
  RecordingTrash trash{temp.path() / "bin"};
  HeadlessBackend backend;
  RecordingReporter reporter;
  // Handed to the program at start(): whether iTunes runs, where copies are shown, and a layer
  // of files in place of `files` (a wrapper around it). None by default.
  ProcessProbe* processes = nullptr;
  ProgressDisplay* progress = nullptr;
  // What quits and starts iTunes; none by default.
  ProcessControl* programs = nullptr;
  fs::FileSystem* filesLayer = nullptr;
  // The system's own Music folder as the program's entry hands it over (a path of the real file
  // system); none by default.
  std::filesystem::path systemMusic;
  // Where iTunes keeps its preferences, as the entry hands it over; none by default.
  std::vector<ITunesPreferenceFile> iTunesPreferences;
  // The user's package data folders, as the entry hands them over; none by default.
  std::vector<std::string> appPackageFolders;
  // Where "Create desktop shortcut" makes shortcuts; none by default.
  DesktopShortcuts* shortcuts = nullptr;
  // Which iTunes is installed; none (not known) by default.
  InstalledITunes* installedITunes = nullptr;

  // The settings as found at start: "Library Name", "First Use" (1: no seeding), the options.
  void settings(const std::string& libraryName, bool overwriteLibrary, bool copyContent);
  // A library folder holding these files (each file's text is its own name, the library file's
  // after a header: databaseFileBytes).
  void library(const std::string& name, const std::vector<std::string>& files = {});
  // Files in the iTunes folder (their text as library's).
  void iTunesFiles(const std::vector<std::string>& names);

  // Whether start() makes the name dialog at once, for tests that reach it through form2()
  // before "Add library" opens it. The program's entry leaves it to "Add library".
  bool nameDialogAtStart = true;

  // Creates the main window (and the name dialog, see above) as the program's entry does,
  // drawn by the headless backend or by the one given.
  void start();
  void start(ControlBackend& drawnBy);
  // Ends the program started before, then starts it again over the same folders and settings.
  void restart();
  bool started() const { return app_ != nullptr; }
  TApplication& app() { return *app_; }
  TForm1& form1() { return *form1_; }
  TForm2& form2() { return *form2_; }
  // The slot whose text is that library's name (a test failure and -1 when none is).
  int slotOf(const std::string& library);
  // The settings key's values, and one string value of it without its terminating zero.
  const MemoryRegistry::Values& storedSettings();
  std::string storedText(const std::string& name);

  // Names in a folder, sorted; empty when it does not exist.
  static std::vector<std::string> namesIn(const std::filesystem::path& folder);

private:
  std::unique_ptr<Services> services_;
  std::unique_ptr<TApplication> app_;
  TForm1* form1_ = nullptr;
  TForm2* form2_ = nullptr;
};
