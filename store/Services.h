#pragma once

#include <string>
#include <vector>

#include "CommandLine.h"
#include "FailureReporter.h"
#include "ITunesPreferences.h"
#include "clock/Clock.h"
#include "controls/ProgressDisplay.h"
#include "files/FileSystem.h"
#include "files/Trash.h"
#include "process/InstalledITunes.h"
#include "process/ProcessControl.h"
#include "process/ProcessProbe.h"
#include "registry/RegistryBackend.h"
#include "shell/DesktopShortcuts.h"
#include "shell/ShellOpener.h"

// The platform services the handlers work with, built once by the program's entry (or by a
// test) and handed down.
struct Services {
  reg::Backend& registry;
  fs::FileSystem& files;
  ShellOpener& shell;
  // The time of day, for naming what a switch keeps.
  Clock& clock;
  // Full path of the running executable, with "\" separators.
  std::string executablePath;
  // Whether iTunes runs; none means it is never found running.
  ProcessProbe* processes = nullptr;
  // Shows long copies; none means they show nothing.
  ProgressDisplay* progress = nullptr;
  // The system's own Music folder, the second place looked at for the music folder (the first
  // is built from "HOMEDRIVE" and "HOMEPATH"); empty when the system names none.
  std::string systemMusicFolder{};
  // Where each edition of iTunes keeps its preferences, the one that would be in use first;
  // none means iTunes' own choice of library is never asked.
  std::vector<ITunesPreferenceFile> iTunesPreferences{};
  // Where a removed library goes; none means libraries cannot be removed.
  Trash* trash = nullptr;
  // The user's package data folders, where the apps from the Microsoft Store keep their data
  // (%LOCALAPPDATA%\Packages), in the program's form; none means the Apple Music app is never
  // looked for.
  std::vector<std::string> appPackageFolders{};
  // Asks iTunes to quit before a switch and starts it again after; none means a switch is
  // refused while iTunes runs, and iTunes is never started.
  ProcessControl* programs = nullptr;
  // Where "Create desktop shortcut" makes its shortcuts; none means it cannot.
  DesktopShortcuts* shortcuts = nullptr;
  // Which iTunes is installed, so that a library saved by a newer one is not made active
  // unasked; none means the installed version is never known, and nothing is compared.
  InstalledITunes* installedITunes = nullptr;
  // How the shortcuts write the command line's options.
  CommandLine::Style commandStyle = CommandLine::Style::Windows;
};
