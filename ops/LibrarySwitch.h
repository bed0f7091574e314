#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "clock/Clock.h"
#include "SwitchJournal.h"
#include "files/FileSystem.h"

// What "Make library active" was asked to do, as the main window's controls said it.
struct SwitchRequest {
  std::string musicFolder;
  std::string previousLibrary;       // text of the slot that was active until now
  std::string selectedLibrary;       // text of the slot being made active
  // The file list's ticked items, in list order. The database files go whether ticked or not.
  std::vector<std::string> ticked;
  bool saveBack = false;             // CheckBox1: save the iTunes folder's files first
  LocalTime when;                    // names the set that keeps what the switch replaces
  // The library whose files the iTunes folder holds before the switch, when that is known;
  // recorded with the set so that the switch can be undone. Empty: not known, not undoable.
  std::string activeBefore;
};

// Bytes copied so far of the whole switch, the bytes it copies in all, and the file being
// copied. Answer false to cancel; a cancelled switch changes nothing.
using SwitchProgress =
    std::function<bool(std::uint64_t done, std::uint64_t total, const std::string& file)>;

// Stores the name of the library that the iTunes folder now holds; a failure is raised as the
// registry's exception, or as a SwitchFailure whose what() says what could not be written (in
// words that can follow "could not be finished: ").
using StoreLibraryName = std::function<void(const std::string& name)>;

// Has what belongs to a library follow it to its new name once its folder has it (its desktop
// shortcuts). Answers what could not follow, in words for the user; empty when all did. It may
// run again for the same rename, after a crash.
using FollowRename = std::function<std::string(const std::string& from, const std::string& to)>;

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

  // A change of files planned elsewhere, made all or nothing like a switch: undoing a switch
  // puts a kept set's files back this way.
  struct Plan {
    std::string musicFolder;
    std::string library;       // stored as "Library Name" once the files are in place
    std::string activeBefore;  // recorded with the set, as SwitchRequest's
    std::vector<Copy> copies;  // at most one per target
    // Files moved into the set with nothing put in their place (source is not read): what the
    // undone switch made where there was nothing.
    std::vector<Copy> asides;
    LocalTime when;
  };

  LibrarySwitch(fs::FileSystem& files, StoreLibraryName storeName, FollowRename follow = {});

  // The copies that give exactly the result of the save-back pass followed by the load pass,
  // each taken from the state before the switch, both passes covering the database files and
  // the ticked ones. A missing source or a folder as source is left out, as the passes would
  // skip it. The iTunes folder's database files that the selected library lacks are set aside,
  // so that the iTunes folder holds exactly that library's.
  std::vector<Copy> plan(const SwitchRequest& request);

  // Why a command that changes the libraries' folders (doing, e.g. "switching again") must wait
  // while a switch of this session could neither finish nor be undone, in words for the user
  // without a closing full stop: only start-up recovery may touch those files now. Empty when
  // no switch is unfinished.
  static std::string unfinishedSwitch(fs::FileSystem& files, const std::string& musicFolder,
                                      const std::string& doing);
  // Raises that refusal as a SwitchFailure.
  void refuseWhileUnfinished(const std::string& musicFolder,
                             const std::string& doing = "switching again");

  // Raises SwitchFailure (or the registry's own exception) when the switch cannot be made; then
  // nothing has changed.
  Outcome run(const SwitchRequest& request, const SwitchProgress& progress = {});
  Outcome run(const Plan& plan, const SwitchProgress& progress = {});

  // Gives a library's folder a new name and, for the active library, stores the new name as
  // "Library Name", all or nothing: a crash leaves the old name in both places or the new one
  // in both once recover has run. Raises SwitchFailure (or the registry's own exception) when
  // it cannot; then nothing has changed. Once renamed, what belongs to the library follows it
  // (recover has it follow too); answers what could not, which leaves the rename standing.
  std::string renameLibrary(const std::string& musicFolder, const std::string& from,
                     const std::string& to, bool active);

  // At start-up: finishes (or, if it was being abandoned, undoes) a switch that the process or
  // the machine stopped in the middle, then removes the program's leftover temporaries from the
  // iTunes folder, the libraries root and every folder in it. Raises SwitchFailure when the
  // folders cannot be put in order; nothing should then read them.
  void recover(const std::string& musicFolder);

  // The journal of a switch under way: a hidden file in the libraries root.
  static std::string journalPath(const std::string& musicFolder);

private:
  using Entry = SwitchJournal::Entry;

  // What a failure message ends with: the files are as they were, or they could not be put
  // back either.
  static constexpr const char* kNothingChanged = ". Nothing was changed";
  static constexpr const char* kNotUndone =
      ". The switch could not be undone either; restart Molvane to put the libraries in order";

  // The switch, in the order it runs (LibrarySwitch.cpp). Each answers whether it brought the
  // files to the state it names.
  // The plan's files as journal entries, with the names of their temporaries.
  SwitchJournal journalFor(const Plan& plan);
  bool stage(std::vector<Entry>& entries, std::size_t& made, const SwitchProgress& progress,
             std::string& message, bool& cancelled);
  bool replaceAll(const SwitchJournal& journal, std::string& message);
  // Makes the moves of files set aside into the set durable; message says what failed.
  bool flushSetAside(const SwitchJournal& journal, std::string& message);
  // Once "Library Name" names the new library: moves the replaced files into the journal's set
  // (deleting those that cannot move) and completes the set. Works from what is on disk.
  void keepReplaced(const SwitchJournal& journal);
  // Puts every file back after a failure at any point before "Library Name" was stored.
  bool abandon(const SwitchJournal& journal, bool journalAttempted, std::size_t made);
  // These two work from what is on disk, so they can be run again after a crash.
  bool undoAll(const SwitchJournal& journal);
  bool finishAll(const SwitchJournal& journal);

  // Start-up (LibrarySwitchRecovery.cpp): the program's leftovers removed.
  void sweep(const std::string& musicFolder);

  // Renaming (LibrarySwitchRename.cpp).
  // A rename journal at start-up, finished or undone as it says.
  void recoverRename(const SwitchJournal& journal);
  // Puts a folder back under its old name after a failed rename; answers whether it is.
  bool abandonRename(const SwitchJournal& journal);
  // Moves the library folder named have to want, by via when it is not empty, from wherever
  // on that way it is; folder is the one a failed rename was of.
  fs::Result moveFolder(const std::string& musicFolder, const std::string& have,
                        const std::string& want, const std::string& via, std::string& folder);
  // Whether the libraries root holds a folder of exactly that name (case included).
  bool holdsFolderNamed(const std::string& musicFolder, const std::string& name);

  fs::FileSystem& files_;
  // The user cancelled a step that waited for another program's open file: the switch is undone
  // as after any failure, and ends as cancelled.
  bool cancelled_ = false;
  StoreLibraryName storeName_;
  FollowRename follow_;
};
