#pragma once

#include <string>

#include "Globals.h"
#include "MainView.h"
#include "controls/ProgressDisplay.h"
#include "files/FileSystem.h"
#include "process/ProcessProbe.h"

// "Export library...": copies a library's database files and the further files of its folder
// into a new folder of its name in a folder the user chose, for iTunes' own chooser, another
// computer or a backup. The new folder is filled under a temporary name and renamed into place
// whole; a folder that exists is never written into or replaced. For the active library the
// database files are the iTunes folder's, which are what iTunes has now.
class LibraryExporter {
public:
  LibraryExporter(fs::FileSystem& files, const Globals& globals, MainView view,
                  ProcessProbe* processes = nullptr, ProgressDisplay* progress = nullptr);

  // The folder picker's caption, and the button the message at the end offers.
  static constexpr const char* kPickerTitle = "Export library";
  static constexpr const char* kOpenFolder = "&Open folder";

  // Why the library in the slot cannot be exported now, in words for the user; empty when it
  // can.
  std::string refusal(int slot);

  // Why the chosen folder takes no export, in words for the user; empty when it does. Molvane's
  // own folders take none: the libraries root and what is in it, where an export would be taken
  // for a library or lost among a library's files, and the iTunes folder and what is in it,
  // whose files every switch changes.
  std::string folderRefusal(const std::string& chosen);

  enum class Outcome { Exported, NotExported, Cancelled };
  struct Result {
    Outcome outcome = Outcome::Exported;
    std::string folder;   // Exported: the folder made
    std::string message;  // Exported: what the end's message says; otherwise why (cancelled:
                          // empty unless something made could not be removed again)
  };
  // Exports the slot's library into a new folder in chosen.
  Result exportTo(int slot, const std::string& chosen);

  // The temporary folder an export is filled in, beside the folder it becomes.
  static std::string stagingFolderName();
  // The file in the libraries root that names an export's temporary folder while it is filled,
  // so that start-up can remove one a power cut left behind. A name of its own: an older
  // version gave it the temporary folder's.
  static std::string recordName();
  // At start-up: removes the temporary folder of an export that was cut short, as its record
  // (or an older version's) names it, and the record. Only files in a folder of the temporary
  // name are removed.
  static void recover(fs::FileSystem& files, const std::string& musicFolder);

private:
  // The free name for the export in chosen: the library's name, else "<name> (2)", ...
  std::string freeFolder(const std::string& chosen, const std::string& name);
  bool exportsITunesFolder(int slot) const;

  fs::FileSystem& files_;
  const Globals& g_;
  MainView v_;
  ProcessProbe* processes_;
  ProgressDisplay* progress_;
};
