// The Windows program's entry and the one place that builds the real platform objects, in the
// same order as the Linux entry.
#include "win32ui/Win32Backend.h"

#include <exception>
#include <string>

#include "Main.h"
#include "layout/Layout.h"
#include "win32/Win32Clock.h"
#include "win32/Win32FileSystem.h"
#include "win32/Win32KnownFolders.h"
#include "win32/Win32ProcessProbe.h"
#include "win32/Win32Registry.h"
#include "win32/Win32ShellOpener.h"
#include "win32/Win32Trash.h"
#include "win32/Win32SingleInstance.h"
#include "win32ui/Win32ProgressDisplay.h"
#include "win32ui/Win32Reporter.h"

namespace {

// The running program's full path, however long.
std::string executablePath() {
  std::string path(MAX_PATH, '\0');
  while (true) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string title = "Molvane";
  // Before anything else: a later start touches no folder and no setting.
  Win32SingleInstance instance("Local\\Zarnet.Molvane", Win32Backend::kFormClass,
                               windowLayout("Main").prop("caption"));
  try {
    if (!instance.claim()) return 0;
  } catch (const std::exception& e) {
    Win32Reporter(title).showFailure(failureBoxText(e.what()));
    return 1;
  }

  Win32Registry registry;
  Win32FileSystem files;
  Win32ShellOpener shell;
  Win32ProcessProbe processes;
  Win32Clock clock;
  Win32ProgressDisplay progress;
  Win32Trash trash;
  Services services{registry, files, shell, clock, executablePath(), &processes, &progress};
  services.trash = &trash;
  services.systemMusicFolder = Win32KnownFolders::music();
  for (const std::string& file : Win32KnownFolders::iTunesPreferenceFiles())
    services.iTunesPreferences.push_back({file, ""});
  if (const std::string packages = Win32KnownFolders::appPackages(); !packages.empty())
    services.appPackageFolders.push_back(packages);

  Win32Backend backend;
  Win32Reporter reporter(title);
  TApplication app(backend, reporter);
  app.Title = title;
  instance.serve([&app] { app.BringToFront(); });
  try {
    app.CreateForm<TForm1>(services);
  } catch (const std::exception& e) {
    // A window the system would not make: nothing could be shown or run.
    reporter.showFailure(failureBoxText(e.what()));
    return 1;
  }
  app.Run();
  // Closing the main window ends the process at once; the process's end takes the windows with
  // it. Taking them down one by one first would only cost time: under Wine without a window
  // manager, each window still on screen waits two seconds for one to confirm it is gone.
  ExitProcess(0);
}
