/*
 * Builds a temporary home for one test: the My Music, iTunes and Molvane folders, registry values
 * pointing the program at that home, and default settings. Tests then add libraries and files,
 * call start to build Services from the public fields as they stand and create the windows, and
 * read settings, slots and folders back through the helpers.
 */
#include "MolvaneHome.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "DatabaseFiles.h"
#include "Locations.h"
#include "Main.h"
#include "NewLibName.h"

MolvaneHome::MolvaneHome()
    : home(temp.path() / "home"),
      music(home / "My Documents" / "My Music"),
      iTunes(music / "iTunes"),
      librariesRoot(music / "Molvane") {
  std::filesystem::create_directories(iTunes);
  std::filesystem::create_directories(librariesRoot);
  // The volatile environment names the home the program looks in, and HOMEPATH carries the
  // temporary home in the program's own path form.
  registry.setString(reg::kCurrentUser, Locations::kVolatileEnvironment, "HOMEDRIVE", "");
  registry.setString(reg::kCurrentUser, Locations::kVolatileEnvironment, "HOMEPATH",
                     toProgramPath(home));
  // The defaults before a test arranges its own are no library name, First Use 1 and both options
  // off; a test may call settings again before start.
  settings("", false, false);
}

MolvaneHome::~MolvaneHome() = default;

void MolvaneHome::settings(const std::string& libraryName, bool overwriteLibrary,
                           bool copyContent) {
  registry.setString(reg::kLocalMachine, Locations::kSettingsKey, "Library Name", libraryName);
  registry.setDword(reg::kLocalMachine, Locations::kSettingsKey, "First Use", 1);
  registry.setDword(reg::kLocalMachine, Locations::kSettingsKey, "Overwrite Library",
                    overwriteLibrary ? 1 : 0);
  registry.setDword(reg::kLocalMachine, Locations::kSettingsKey, "Copy Content",
                    copyContent ? 1 : 0);
}

void MolvaneHome::library(const std::string& name, const std::vector<std::string>& names) {
  std::filesystem::create_directories(librariesRoot / name);
  for (const std::string& file : names)
    writeText(librariesRoot / name / file, databaseFileBytes(file, file));
}

void MolvaneHome::iTunesFiles(const std::vector<std::string>& names) {
  for (const std::string& file : names) writeText(iTunes / file, databaseFileBytes(file, file));
}

void MolvaneHome::start() { start(backend); }

void MolvaneHome::start(ControlBackend& drawnBy) {
  // Services is rebuilt at each start, so probes, layers and lists set after construction take
  // effect. When filesLayer is set, it stands in place of files.
  services_ = std::make_unique<Services>(
      Services{registry, filesLayer ? *filesLayer : files, shell, clock,
               toProgramPath(temp.path() / "molvane"), processes, progress});
  if (!systemMusic.empty()) services_->systemMusicFolder = toProgramPath(systemMusic);
  services_->iTunesPreferences = iTunesPreferences;
  services_->trash = &trash;
  services_->appPackageFolders = appPackageFolders;
  services_->programs = programs;
  services_->shortcuts = shortcuts;
  services_->installedITunes = installedITunes;
  app_ = std::make_unique<TApplication>(drawnBy, reporter);
  app_->Title = "Molvane";
  form1_ = &app_->CreateForm<TForm1>(*services_);
  // Without the dialog, form2_ stays null, so form2() must not be used.
  if (!nameDialogAtStart) return;
  form2_ = &app_->CreateForm<TForm2>(form1_->globals(), form1_->view(), *services_);
  form1_->SetNameDialog(form2_);
}

void MolvaneHome::restart() {
  // The old windows go before start replaces the Services they were handed.
  app_.reset();
  form1_ = nullptr;
  form2_ = nullptr;
  start();
}

int MolvaneHome::slotOf(const std::string& library) {
  for (int i = 0; i < form1_->LibGroup->Count(); ++i)
    if (form1_->LibGroup->Item(i) == library) return i;
  // This failure does not stop the test, so callers still get -1.
  ADD_FAILURE() << "no slot holds " << library;
  return -1;
}

const MemoryRegistry::Values& MolvaneHome::storedSettings() {
  return registry.values(reg::kLocalMachine, Locations::kSettingsKey);
}

std::string MolvaneHome::storedText(const std::string& name) {
  // Strings are stored with their terminating zero, so the last byte is dropped: "Lib" is stored
  // as 4 bytes and read back as "Lib". at throws if the name was never stored.
  const auto& data = storedSettings().at(name).data;
  return data.empty() ? std::string() : std::string(data.begin(), data.end() - 1);
}

std::vector<std::string> MolvaneHome::namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error_code overload, a missing folder gives an empty range and no names. Sorting
  // fixes the order whatever order the listing has.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
