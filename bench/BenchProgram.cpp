/*
 * Builds the program's objects for benchmarks as the program's entry does, but with the hive and
 * home folders passed in. The single-instance claim is made first in the member list, so a second
 * copy fails before anything else is built.
 */
#include "BenchProgram.h"

#include <QCoreApplication>
#include <cstdlib>
#include <stdexcept>

namespace {

const char* const kTitle = "Molvane";

// Turns forward slashes into backslashes: "/opt/bench/app" becomes "\opt\bench\app".
std::string programPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string searchPath() {
  const char* path = std::getenv("PATH");
  return path ? path : "";
}

// The claim as the program's entry takes it, before anything else.
std::unique_ptr<QtSingleInstance> claimed(const std::string& home, BenchProgram::Claim claim) {
  // With Skip there is no instance, so no requests from other copies are served.
  if (claim == BenchProgram::Claim::Skip) return nullptr;
  auto instance =
      std::make_unique<QtSingleInstance>(home + "/molvane.lock", home + "/molvane.socket");
  if (!instance->claim()) throw std::runtime_error("another copy runs over " + home);
  return instance;
}

}  // namespace

BenchProgram::BenchProgram(const std::string& hiveFolder, const std::string& home, Claim claim)
    : instance(claimed(home, claim)),
      registry(hiveFolder, home),
      shell(searchPath()),
      services{registry,
               files,
               shell,
               clock,
               programPath(QCoreApplication::applicationFilePath().toStdString()),
               &processes,
               &progress},
      reporter(kTitle),
      app(backend, reporter) {
  app.Title = kTitle;
  // A request handed over by another copy is answered as the entry answers it.
  if (instance)
    instance->serve(
        [this](const std::string& line) { return answerHandedRequest(app, form1, line); });
  form1 = &app.CreateForm<TForm1>(services);
}
