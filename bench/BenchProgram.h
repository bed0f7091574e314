#pragma once

#include <string>

#include "Main.h"
#include "NewLibName.h"
#include "posix/PosixClock.h"
#include "posix/PosixFileSystem.h"
#include "posix/ProcProcessProbe.h"
#include "posix/XdgShellOpener.h"
#include "qt/QtBackend.h"
#include "qt/QtProgressDisplay.h"
#include "qt/QtReporter.h"
#include "qt/QtSingleInstance.h"
#include "registry/FileHiveRegistry.h"

// The program as its entry (program/Molvane.cpp) composes it, step for step, with the home and
// hive folders given by the benchmark instead of read from the environment, and the claim of the
// one running copy in the home folder. Construct it after the QApplication; app.Run() then shows
// the main window and runs the message loop.
class BenchProgram {
public:
  BenchProgram(const std::string& hiveFolder, const std::string& home);

  QtSingleInstance instance;
  bool claimed;
  FileHiveRegistry registry;
  PosixFileSystem files;
  XdgShellOpener shell;
  PosixClock clock;
  ProcProcessProbe processes;
  QtProgressDisplay progress;
  Services services;
  QtBackend backend;
  QtReporter reporter;
  TApplication app;
  TForm1* form1 = nullptr;
  TForm2* form2 = nullptr;
};
