// The Windows program's entry and the one place that builds the real platform objects, in the
// same order as the Linux entry.
#include <exception>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Main.h"
#include "ShownRetryPauses.h"
#include "layout/Layout.h"
#include "shell/WindowsCommandLine.h"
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
#include "win32ui/Win32Backend.h"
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
  const CommandLine::Style style = CommandLine::Style::Windows;
  std::vector<std::string> arguments = WindowsCommandLine::split(GetCommandLineA());
  arguments.erase(arguments.begin());
  const CommandLine::Request request = CommandLine::parse(arguments);
  if (request.kind == CommandLine::Request::Kind::Help) {
    Win32Reporter(title).showInformation(CommandLine::usage(style));
    return CommandLine::kDone;
  }
  if (request.kind == CommandLine::Request::Kind::Bad) {
    Win32Reporter(title).showFailure(failureBoxText(CommandLine::badCommandLineText(request, style)));
    return CommandLine::kBadCommandLine;
  }
  // Before anything else: a later start touches no folder and no setting.
  Win32SingleInstance instance("Local\\Zarnet.Molvane", Win32Backend::kFormClass,
                               windowLayout("Main").prop("caption"));
  try {
    if (!instance.claim(CommandLine::encode(request))) {
      // The running copy did it, or said why not; this copy says only what it could not hear.
      if (instance.answer() == CommandLine::kBusy) {
        Win32Reporter(title).showInformation(CommandLine::busyText());
        return CommandLine::kNotDone;
      }
      if (instance.answer() == SingleInstance::kUnreachable) {
        Win32Reporter(title).showFailure(
            failureBoxText(CommandLine::unreachableText(instance.why())));
        return CommandLine::kNotDone;
      }
      return instance.answer();
    }
  } catch (const std::exception& e) {
    Win32Reporter(title).showFailure(failureBoxText(e.what()));
    return 1;
  }

  Win32Registry registry;
  Win32FileSystem systemFiles;
  Win32ShellOpener shell;
  Win32ProcessProbe processes;
  Win32ProcessControl programs;
  Win32Clock clock;
  Win32ProgressDisplay progress;
  // Another program's moment on a file (a scanner, the indexer, a sync client, the iTunes that
  // has just quit) is waited out, not failed on.
  ShownRetryPauses pauses(&progress, title);
  fs::RetryingFileSystem files(systemFiles, pauses);
  Win32Trash trash;
  Services services{registry, files, shell, clock, executablePath(), &processes, &progress};
  services.trash = &trash;
  services.programs = &programs;
  Win32InstalledITunes installedITunes;
  services.installedITunes = &installedITunes;
  services.commandStyle = style;
  Win32DesktopShortcuts shortcuts(services.executablePath, Win32KnownFolders::desktop());
  services.shortcuts = &shortcuts;
  services.systemMusicFolder = Win32KnownFolders::music();
  for (const std::string& file : Win32KnownFolders::iTunesPreferenceFiles())
    services.iTunesPreferences.push_back({file, ""});
  if (const std::string packages = Win32KnownFolders::appPackages(); !packages.empty())
    services.appPackageFolders.push_back(packages);

  Win32Backend backend;
  Win32Reporter reporter(title);
  TApplication app(backend, reporter);
  app.Title = title;
  TForm1* mainForm = nullptr;
  instance.serve(
      [&app, &mainForm](const std::string& line) { return answerHandedRequest(app, mainForm, line); });
  try {
    mainForm = &app.CreateForm<TForm1>(services);
  } catch (const std::exception& e) {
    // A window the system would not make: nothing could be shown or run.
    reporter.showFailure(failureBoxText(e.what()));
    return 1;
  }
  const int exitCode = runProgram(app, mainForm, request);
  // Closing the main window ends the process at once; the process's end takes the windows with
  // it. Taking them down one by one first would only cost time: under Wine without a window
  // manager, each window still on screen waits two seconds for one to confirm it is gone.
  ExitProcess(static_cast<UINT>(exitCode));
}
