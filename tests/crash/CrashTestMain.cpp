// Explores every crash state of every way the program writes, on the Windows and the Linux
// model, and prints one line per operation and model. Exits 1 when any state breaks a promise,
// naming the smallest such state.
//
//   molvane_crashtest [--sample] [--recoveries N] [--only TEXT]
//
// --sample tries a bounded sample (fewer states at each instant, fewer recoveries cut again),
// for the test suite; --recoveries cuts at most N recoveries again, spread evenly over the
// first cuts (all of them by default); --only runs the operations whose name holds TEXT.
#include <cstdio>
#include <cstring>
#include <string>

#include "CrashExplorer.h"

int main(int argc, char** argv) {
  crash::Limits limits;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sample") == 0) {
      limits.perInstant = 48;
      limits.recoveriesCut = 24;
    } else if (std::strcmp(argv[i], "--recoveries") == 0 && i + 1 < argc) {
      limits.recoveriesCut = std::stoul(argv[++i]);
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--sample] [--recoveries N] [--only TEXT]\n", argv[0]);
      return 2;
    }
  }
  std::size_t brokenAll = 0;
  for (const crash::Operation& operation : crash::operations()) {
    if (!only.empty() && operation.name.find(only) == std::string::npos) continue;
    for (const auto& [kind, model] : {std::pair{crash::RegistryKind::Windows, "Windows"},
                                      std::pair{crash::RegistryKind::Linux, "Linux"}}) {
      const crash::Finding f = crash::explore(operation, kind, limits);
      std::printf("%s (%s model): %s crash states, %s broken\n", operation.name.c_str(), model,
                  crash::grouped(f.states).c_str(), crash::grouped(f.broken).c_str());
      if (f.broken) std::printf("  smallest: %s\n", f.smallest.c_str());
      std::fflush(stdout);
      brokenAll += f.broken;
    }
  }
  return brokenAll ? 1 : 0;
}
