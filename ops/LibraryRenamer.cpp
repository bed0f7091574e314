/*
 * Renames a slot's library. refusal checks the slot and the name's rules. Unless only case
 * changes, it also checks that no other slot has the name and that the root can take a folder of
 * that name for the library's files. rename passes the move to LibrarySwitch::renameLibrary,
 * following shortcuts when there are any, and then rescans the slots.
 */
#include "LibraryRenamer.h"

#include <utility>

#include "LibraryAdder.h"
#include "LibraryNames.h"
#include "LibraryShortcuts.h"
#include "Locations.h"
#include "controls/TRadioGroup.h"

LibraryRenamer::LibraryRenamer(fs::FileSystem& files, Globals& globals, MainView view,
                               LibraryLists& lists, StoreLibraryName storeName,
                               LibraryShortcuts* shortcuts)
    : files_(files),
      g_(globals),
      v_(view),
      lists_(lists),
      storeName_(std::move(storeName)),
      shortcuts_(shortcuts) {}

std::string LibraryRenamer::refusal(int slot, const std::string& name) {
  if (slot < 0 || slot >= g_.LibCount) return "There is no library in this slot.";
  if (std::string problem = LibraryNames::newLibraryNameProblem(name); !problem.empty())
    return problem;
  const std::string& current = v_.LibGroup.Item(slot);
  // A change of case only renames the library in place.
  if (!LibraryNames::sameLibraryName(current, name)) {
    // Passing slot as except keeps the library from clashing with its own name.
    if (std::string taken = nameTakenProblem(v_, g_.LibCount, name, slot); !taken.empty())
      return taken;
    // The library's own files move with it.
    std::vector<std::string> moving;
    // Only files, not subfolders, are checked against the path limits.
    for (const fs::DirEntry& e : files_.findEntries(
             Locations::searchPath(Locations::libraryFolder(g_.MusicFolder, current))))
      if (!e.isDirectory) moving.push_back(e.name);
    if (std::string problem = libraryFolderProblem(files_, g_.MusicFolder, name, moving);
        !problem.empty())
      return problem;
  }
  // Compared exactly, so the shortcuts are asked even about a change of case.
  if (shortcuts_ && current != name) return shortcuts_->renameRefusal(current, name);
  return {};
}

std::string LibraryRenamer::rename(int slot, const std::string& name) {
  if (std::string why = refusal(slot, name); !why.empty()) throw SwitchFailure(why);
  const std::string current = v_.LibGroup.Item(slot);
  // Only an identical name returns early; a case change still goes ahead.
  if (current == name) return {};
  const bool active = g_.ActiveLibKnown && slot == g_.ActiveLib;
  // The selection follows the renamed slot to its new name so that Rescan can find it again.
  const std::string selected =
      v_.LibGroup.ItemIndex() == slot ? name
      : v_.LibGroup.ItemIndex() >= 0  ? v_.LibGroup.Item(v_.LibGroup.ItemIndex())
                                      : std::string();
  FollowRename follow;
  if (shortcuts_)
    follow = [this](const std::string& from, const std::string& to) {
      return shortcuts_->followRename(from, to);
    };
  const std::string notFollowed =
      LibrarySwitch(files_, storeName_, follow).renameLibrary(g_.MusicFolder, current, name, active);
  // The active mark moves to the new name when the active library was the one renamed.
  lists_.Rescan(selected, active                ? name
                          : g_.ActiveLibKnown ? v_.LibGroup.Item(g_.ActiveLib)
                                              : std::string());
  return notFollowed;
}
