#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A private folder for one fuzzing process, made at its first use below TMPDIR (on a RAM file
// system when TMPDIR points at one) and removed when the process ends.
inline const std::filesystem::path& fuzzFolder() {
  struct Folder {
    Folder() {
      const char* tmp = std::getenv("TMPDIR");
      std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/molvane-fuzz-XXXXXX";
      if (!::mkdtemp(pattern.data())) std::abort();
      path = pattern;
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
  };
  static const Folder folder;
  return folder.path;
}
