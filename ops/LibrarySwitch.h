#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "clock/Clock.h"
#include "files/FileSystem.h"

// What "Make library active" was asked to do, as the main window's controls said it.
struct SwitchRequest {
  std::string musicFolder;
  std::string previousLibrary;       // text of the slot that was active until now
  std::string selectedLibrary;       // text of the slot being made active
  std::vector<std::string> ticked;   // the file list's ticked items, in list order
  bool saveBack = false;             // CheckBox1: save the iTunes folder's files first
  // The selected library holds no database files yet: the iTunes folder's leave it, into the
  // switch's set of replaced files, so that iTunes starts a new library.
  bool startEmpty = false;
  LocalTime when;                    // names the set that keeps what the switch replaces
};

// Bytes copied so far of the whole switch, the bytes it copies in all, and the file being
// copied. Answer false to cancel; a cancelled switch changes nothing.
using SwitchProgress =
    std::function<bool(std::uint64_t done, std::uint64_t total, const std::string& file)>;

// Stores the name of the library that the iTunes folder now holds; a failure is raised as the
// registry's exception, or as a SwitchFailure whose what() says what could not be written (in
// words that can follow "could not be finished: ").
using StoreLibraryName = std::function<void(const std::string& name)>;

// A switch that was refused or could not be brought to an end; what() is the user's message.
class SwitchFailure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Makes a library active all or nothing. Every file that the save-back and load passes would
// replace is first copied to a temporary beside its target; only when all copies exist is a
// journal written (so a crash from then on is finished at the next start), the temporaries
// renamed over their targets, and "Library Name" stored. Any failure before the name is stored
// puts every file back and removes every temporary.
class LibrarySwitch {
public:
  enum class Outcome { Done, Cancelled };

  // One file that the switch gives new content, or that it moves out of the iTunes folder.
  struct Copy {
    std::string source;  // full path of the content it takes; empty when set aside
    std::string folder;  // the target's folder
    std::string name;    // the target's name in it
    // No new content: the target itself moves into the switch's set of replaced files before
    // "Library Name" is stored, so that undoing the switch can bring it back.
    bool setAside = false;
  };

  LibrarySwitch(fs::FileSystem& files, StoreLibraryName storeName);

  // The copies that give exactly the result of the save-back pass followed by the load pass,
  // each taken from the state before the switch. A missing source or a folder as source is left
  // out, as the passes would skip it. For a library that starts empty, the iTunes folder's
  // database files that no copy replaces or saves into it are set aside.
  std::vector<Copy> plan(const SwitchRequest& request);

  // Raises SwitchFailure while a switch of this session could neither finish nor be undone:
  // only start-up recovery may touch those files now.
  void refuseWhileUnfinished(const std::string& musicFolder);

  // Raises SwitchFailure (or the registry's own exception) when the switch cannot be made; then
  // nothing has changed.
  Outcome run(const SwitchRequest& request, const SwitchProgress& progress = {});

  // At start-up: finishes (or, if it was being abandoned, undoes) a switch that the process or
  // the machine stopped in the middle, then removes the program's leftover temporaries from the
  // iTunes folder, the libraries root and every folder in it. Raises SwitchFailure when the
  // folders cannot be put in order; nothing should then read them.
  void recover(const std::string& musicFolder);

  // The journal of a switch under way: a hidden file in the libraries root.
  static std::string journalPath(const std::string& musicFolder);

  // A staged copy: where its new content waits, and where the old content waits until the
  // switch is over and it moves into the switch's set of replaced files.
  struct Staged {
    Copy copy;
    std::string temporary;  // name of the new content beside the target; none when set aside
    std::string backup;     // name the old content is moved to while the switch may be undone;
                            // none when set aside, which moves it into the set itself
    bool hadTarget = false; // the target existed before the switch
    std::uint64_t size = 0;
  };

private:
  struct Journal {
    std::string musicFolder;  // not recorded: the journal lies in it
    bool undo = false;
    std::string library;
    std::string replacedSet;  // the set that keeps the replaced files; empty: none is kept
    std::vector<Staged> entries;
  };

  // Each answers whether it brought the files to the state it names.
  bool stage(std::vector<Staged>& staged, std::size_t& made, const SwitchProgress& progress,
             std::string& message, bool& cancelled);
  bool replaceAll(const Journal& journal, std::string& message);
  // These two work from what is on disk, so they can be run again after a crash.
  bool undoAll(const Journal& journal);
  bool finishAll(const Journal& journal);
  // Makes the moves of files set aside into the set durable; message says what failed.
  bool flushSetAside(const Journal& journal, std::string& message);
  // Puts every file back after a failure at any point before "Library Name" was stored.
  bool abandon(const Journal& journal, const std::string& journalFile, bool journalAttempted,
               std::size_t made);
  // Once "Library Name" names the new library: moves the replaced files into the journal's set
  // (deleting those that cannot move) and completes the set. Works from what is on disk.
  void keepReplaced(const Journal& journal);
  void sweep(const std::string& musicFolder);

  // Where and how a decoded journal strays from the iTunes folder, the library folders of this
  // music folder and the temporaries a switch makes, in words for the user; empty when it
  // does not.
  std::string strayEntry(const Journal& journal, const std::string& musicFolder,
                         const std::string& journalFile);
  static std::string encode(const Journal& journal);
  static bool decode(const std::string& text, Journal& journal);

  fs::FileSystem& files_;
  StoreLibraryName storeName_;
};
