// The Qt program's entry and the one place that builds the real platform objects: the only code
// that reads the environment. On Windows the platform is the real registry and Win32 calls; on
// other systems, hive files in the user's configuration folder and POSIX calls.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#if !defined(_WIN32)
#include <unistd.h>
#endif
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Main.h"
#include "ShownRetryPauses.h"
#include "layout/Layout.h"
#include "qt/QtBackend.h"
#include "qt/QtProgressDisplay.h"
#include "qt/QtReporter.h"
#if defined(_WIN32)
#include "win32/Win32Clock.h"
#include "win32/Win32DesktopShortcuts.h"
#include "win32/Win32FileSystem.h"
#include "win32/Win32InstalledITunes.h"
#include "win32/Win32KnownFolders.h"
#include "win32/Win32ProcessControl.h"
#include "win32/Win32ProcessProbe.h"
#include "win32/Win32Registry.h"
#include "win32/Win32ShellOpener.h"
#include "win32/Win32SingleInstance.h"
#include "win32/Win32Trash.h"
#else
#include "posix/FreedesktopShortcuts.h"
#include "posix/FreedesktopTrash.h"
#include "posix/PosixClock.h"
#include "posix/PosixFileSystem.h"
#include "posix/ProcProcessProbe.h"
#include "posix/WineInstalledITunes.h"
#include "posix/WinePrefix.h"
#include "posix/WineProcessControl.h"
#include "posix/XdgShellOpener.h"
#include "posix/XdgUserDirs.h"
#include "qt/QtSingleInstance.h"
#include "registry/FileHiveRegistry.h"
#endif

namespace {

#if !defined(_WIN32)
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
#endif

std::string programPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  const std::string title = "Molvane";
#if defined(_WIN32)
  const CommandLine::Style style = CommandLine::Style::Windows;
#else
  const CommandLine::Style style = CommandLine::Style::Posix;
#endif
  // Qt has taken its own options out of argv.
  const CommandLine::Request request =
      CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
  // What this copy says before it has a window of its own, or instead of one.
  const auto tell = [&title](const std::string& text, bool failure) {
    QtBackend skin;
    QtReporter reporter(title);
    if (failure)
      reporter.showFailure(failureBoxText(text));
    else
      reporter.showInformation(text);
  };
  if (request.kind == CommandLine::Request::Kind::Help ||
      request.kind == CommandLine::Request::Kind::Bad) {
    const bool bad = request.kind == CommandLine::Request::Kind::Bad;
    const std::string text =
        bad ? CommandLine::badCommandLineText(request, style) : CommandLine::usage(style);
    std::fprintf(bad ? stderr : stdout, "%s\n", text.c_str());
    tell(text, bad);
    return bad ? CommandLine::kBadCommandLine : CommandLine::kDone;
  }

  // Before anything else: a later start touches no folder and no setting.
#if defined(_WIN32)
  Win32SingleInstance instance("Local\\Zarnet.Molvane", "", windowLayout("Main").prop("caption"));
#else
  const std::string home = env("HOME");
  const std::string config =
      env("XDG_CONFIG_HOME").empty() ? home + "/.config" : env("XDG_CONFIG_HOME");
  const std::string claimFolder =
      env("XDG_RUNTIME_DIR").empty() ? config + "/molvane" : env("XDG_RUNTIME_DIR");
  QtSingleInstance instance(claimFolder + "/molvane.lock", claimFolder + "/molvane.socket");
#endif
  try {
    if (!instance.claim(CommandLine::encode(request))) {
      // The running copy did it, or said why not; this copy says only what it could not hear.
      if (instance.answer() == CommandLine::kBusy) {
        tell(CommandLine::busyText(), false);
        return CommandLine::kNotDone;
      }
      if (instance.answer() == SingleInstance::kUnreachable) {
        tell(CommandLine::unreachableText(instance.why()), true);
        return CommandLine::kNotDone;
      }
      return instance.answer();
    }
  } catch (const std::exception& e) {
    tell(e.what(), true);
    return 1;
  }

#if defined(_WIN32)
  Win32Registry registry;
  Win32FileSystem systemFiles;
  Win32ShellOpener shell;
  Win32ProcessProbe processes;
  Win32ProcessControl programs;
  Win32Clock clock;
  Win32Trash trash;
#else
  FileHiveRegistry registry(config + "/molvane/registry", home);
  PosixFileSystem files;
  XdgShellOpener shell(env("PATH"));
  ProcProcessProbe processes;
  PosixClock clock;
  FreedesktopTrash trash(
      env("XDG_DATA_HOME").empty() ? home + "/.local/share" : env("XDG_DATA_HOME"), clock,
      static_cast<unsigned>(::getuid()));
#endif
  QtProgressDisplay progress;
#if defined(_WIN32)
  // Another program's moment on a file (a scanner, the indexer) is waited out, not failed on.
  ShownRetryPauses pauses(&progress, title);
  fs::RetryingFileSystem files(systemFiles, pauses);
#endif
  Services services{registry, files, shell, clock,
                    programPath(QCoreApplication::applicationFilePath().toStdString()),
                    &processes, &progress};
  services.trash = &trash;
  services.commandStyle = style;
#if defined(_WIN32)
  services.programs = &programs;
  Win32InstalledITunes installedITunes;
  services.installedITunes = &installedITunes;
  Win32DesktopShortcuts shortcuts(services.executablePath, Win32KnownFolders::desktop());
  services.shortcuts = &shortcuts;
  services.systemMusicFolder = Win32KnownFolders::music();
  for (const std::string& file : Win32KnownFolders::iTunesPreferenceFiles())
    services.iTunesPreferences.push_back({file, ""});
  if (const std::string packages = Win32KnownFolders::appPackages(); !packages.empty())
    services.appPackageFolders.push_back(packages);
#else
  const std::string desktopMusic = XdgUserDirs::musicFolder(home, config);
  if (!desktopMusic.empty())
    services.systemMusicFolder = PosixFileSystem::programPath(desktopMusic);
  // iTunes for Windows run under Wine, in the user's own prefix.
  const WinePrefix wine(env("WINEPREFIX"), home, env("USER"));
  // iTunes is quit and started through the prefix, with the Wine the search path leads to.
  WineProcessControl programs(wine.folder(), WineProcessControl::findWine(env("PATH")));
  services.iTunesPreferences.push_back(
      {PosixFileSystem::programPath(wine.iTunesPreferenceFile()),
       PosixFileSystem::programPath(wine.drives())});
  if (const std::string packages = wine.appPackagesFolder(); !packages.empty())
    services.appPackageFolders.push_back(PosixFileSystem::programPath(packages));
  services.programs = &programs;
  // The installed iTunes is the prefix's, its version read from its program's file.
  WineInstalledITunes installedITunes(programs);
  services.installedITunes = &installedITunes;
  // The shortcuts start Molvane as the menu does, through its launcher when it was started by
  // one, so that the launcher's duty is done for them too.
  const std::string launcher = env("MOLVANE_LAUNCHER");
  FreedesktopShortcuts shortcuts(
      files, PosixFileSystem::programPath(XdgUserDirs::desktopFolder(home, config)),
      launcher.empty() ? QCoreApplication::applicationFilePath().toStdString() : launcher,
      "molvane", FreedesktopShortcuts::desktopTrust(env("PATH")));
  services.shortcuts = &shortcuts;
#endif

  QtBackend backend;
  QtReporter reporter(title);
  TApplication app(backend, reporter);
  app.Title = title;
  TForm1* mainForm = nullptr;
  instance.serve(
      [&app, &mainForm](const std::string& line) { return answerHandedRequest(app, mainForm, line); });
  mainForm = &app.CreateForm<TForm1>(services);
  return runProgram(app, mainForm, request);
}
