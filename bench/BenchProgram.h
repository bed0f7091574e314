#pragma once

#include <memory>
#include <string>

#include "Main.h"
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
// one running copy in the home folder (or, to measure what the claim costs, without it).
// Construct it after the QApplication; app.Run() then shows the main window and runs the message
// loop.
class BenchProgram {
public:
  enum class Claim { Take, Skip };
  BenchProgram(const std::string& hiveFolder, const std::string& home, Claim claim = Claim::Take);

  std::unique_ptr<QtSingleInstance> instance;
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
};
