// The Qt program's entry and the one place that builds the real platform objects: the only code
// that reads the environment. On Windows the platform is the real registry and Win32 calls; on
// other systems, hive files in the user's configuration folder and POSIX calls.
#include <QApplication>
#include <cstdlib>
#if !defined(_WIN32)
#include <unistd.h>
#endif
#include <string>

#include "Main.h"
#include "layout/Layout.h"
#include "qt/QtBackend.h"
#include "qt/QtProgressDisplay.h"
#include "qt/QtReporter.h"
#if defined(_WIN32)
#include "win32/Win32Clock.h"
#include "win32/Win32FileSystem.h"
#include "win32/Win32KnownFolders.h"
#include "win32/Win32ProcessProbe.h"
#include "win32/Win32Registry.h"
#include "win32/Win32ShellOpener.h"
#include "win32/Win32Trash.h"
#include "win32/Win32SingleInstance.h"
#else
#include "posix/PosixClock.h"
#include "posix/PosixFileSystem.h"
#include "posix/ProcProcessProbe.h"
#include "posix/WinePrefix.h"
#include "posix/XdgUserDirs.h"
#include "posix/XdgShellOpener.h"
#include "posix/FreedesktopTrash.h"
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
    if (!instance.claim()) return 0;
  } catch (const std::exception& e) {
    QtBackend skin;
    QtReporter(title).showFailure(failureBoxText(e.what()));
    return 1;
  }

#if defined(_WIN32)
  Win32Registry registry;
  Win32FileSystem files;
  Win32ShellOpener shell;
  Win32ProcessProbe processes;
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
  Services services{registry, files, shell, clock,
                    programPath(QCoreApplication::applicationFilePath().toStdString()),
                    &processes, &progress};
  services.trash = &trash;
#if defined(_WIN32)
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
  services.iTunesPreferences.push_back(
      {PosixFileSystem::programPath(wine.iTunesPreferenceFile()),
       PosixFileSystem::programPath(wine.drives())});
  if (const std::string packages = wine.appPackagesFolder(); !packages.empty())
    services.appPackageFolders.push_back(PosixFileSystem::programPath(packages));
#endif

  QtBackend backend;
  QtReporter reporter(title);
  TApplication app(backend, reporter);
  app.Title = title;
  instance.serve([&app] { app.BringToFront(); });
  app.CreateForm<TForm1>(services);
  app.Run();
  return 0;
}
