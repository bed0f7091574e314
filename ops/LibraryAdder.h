#pragma once

#include <string>
#include <vector>

#include "Globals.h"
#include "MainView.h"
#include "controls/ProgressDisplay.h"
#include "files/FileSystem.h"
#include "process/ProcessProbe.h"

// Why a library's folder in the libraries root cannot take the name: something of that name is
// there already, or the path would be too long for the database files, which every library
// receives, or for the files named in landing; empty when it can.
std::string libraryFolderProblem(fs::FileSystem& files, const std::string& musicFolder,
                                 const std::string& name, const std::vector<std::string>& landing);

// Why a library cannot take the name because another slot's library has it (as Windows compares
// names, so that two slots never share one folder); empty when none does. The slot except is
// passed over: the library being renamed.
std::string nameTakenProblem(MainView view, int libCount, const std::string& name,
                             int except = -1);

// Adding a library: decides whether a name can be taken, makes the library's folder, fills it
// from the iTunes folder when CheckBox2 is ticked, and only then gives the name a slot. A
// failure on the way removes what was made, so a slot never names a folder that is not there.
// While iTunes runs (asked of processes) a library is not filled from its folder; the filling
// is shown on progress, where the user may cancel it. Either may be none.
class LibraryAdder {
public:
  LibraryAdder(fs::FileSystem& files, Globals& globals, MainView view,
               ProcessProbe* processes = nullptr, ProgressDisplay* progress = nullptr);

  enum class Outcome {
    Added,
    NotAdded,   // refused or failed: nothing changed; why says why
    Cancelled,  // the user cancelled the filling: nothing changed, and why is empty unless
                // something made could not be removed again
  };
  struct Result {
    Outcome outcome = Outcome::Added;
    std::string why;
  };

  // Why no library can be added now: every slot is in use; empty when one can.
  std::string slotsRefusal() const;

  // Why the name cannot be a new library's name now, in words for the user; empty when it can.
  // Covers the name's own rules, the slots in use, what the libraries root already holds and
  // the path limits.
  std::string refusal(const std::string& name);

  // Adds the library; on any other outcome than Added nothing has changed.
  Result add(const std::string& name);
  // Adds a library holding copies of the named files of the folder source, which is only read
  // (names the folder lacks are passed over), in the same way: refused while iTunes runs, since
  // the folder may be the library iTunes has open.
  Result addFrom(const std::string& name, const std::string& source,
                 const std::vector<std::string>& names);

  // The name a library's folder has in the libraries root while it is being filled.
  static std::string stagingFolderName();

private:
  std::string refusal(const std::string& name, const std::vector<std::string>& landing);
  // Makes the library's folder and fills it with the named files of source, showing the copies.
  Result addCopying(const std::string& name, const std::string& source,
                    const std::vector<std::string>& names);
  // The file list's items that a new library receives, in list order; none with CheckBox2
  // unticked.
  std::vector<std::string> filesToCopy() const;

  fs::FileSystem& files_;
  Globals& g_;
  MainView v_;
  ProcessProbe* processes_;
  ProgressDisplay* progress_;
};
