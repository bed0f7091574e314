#pragma once

#include <string>
#include <vector>

#include "controls/ProgressDisplay.h"
#include "files/FileSystem.h"

// A folder filled under a temporary name beside the place it belongs, then renamed into place
// whole: it never shows half filled, not even after a power cut in the middle. A leftover of an
// earlier run under the temporary name is cleared first; anything that fails or is cancelled
// removes what was made.
class StagedFolder {
public:
  struct File {
    std::string source;  // the full path copied from
    std::string name;    // the name it takes in the folder
  };
  // How the messages speak of the folder and of the work left undone.
  struct Words {
    std::string folder;       // "The library's folder"
    std::string copyInto;     // "the new library's folder"
    std::string notDone;      // "The library was not added."
    std::string progress;     // the title of the progress shown while copying
  };
  enum class Outcome { Made, Failed, Cancelled };
  struct Result {
    Outcome outcome = Outcome::Made;
    // Failed: why; Cancelled: empty unless something made could not be removed again.
    std::string why;
  };

  StagedFolder(fs::FileSystem& files, ProgressDisplay* progress);

  // Makes target from the files through the temporary folder staging (beside it). A source
  // that has gone, or is a folder, is passed over, as a listed name the folder lacks.
  Result make(const std::string& staging, const std::string& target, const std::vector<File>& files,
              const Words& words);

  // Removes the files a folder holds, then the folder; answers what could not be removed.
  std::string clear(const std::string& folder);

private:
  Result fill(const std::string& staging, const std::vector<File>& files, const Words& words);
  std::string rollBack(const std::string& folder, const std::vector<std::string>& made);

  fs::FileSystem& files_;
  ProgressDisplay* progress_;
};

// The system's own words for a failure when it gave some, else a plain description of its
// kind, to stand inside a sentence of the program's.
std::string failureReason(const fs::Result& result);
