#include "LibraryRemover.h"

#include <stdexcept>

#include "LibraryShortcuts.h"
#include "LibrarySwitch.h"
#include "Locations.h"
#include "Quoted.h"
#include "controls/TRadioGroup.h"

LibraryRemover::LibraryRemover(fs::FileSystem& files, Trash& trash, Globals& globals,
                               MainView view, LibraryLists& lists, LibraryShortcuts* shortcuts)
    : files_(files), trash_(trash), g_(globals), v_(view), lists_(lists), shortcuts_(shortcuts) {}

std::string LibraryRemover::refusal(int slot) {
  if (slot < 0 || slot >= g_.LibCount) return "There is no library in this slot.";
  // The lamp's slot, even when the stored name was not found: its files may be iTunes' now.
  if (slot == g_.ActiveLib)
    return "The library " + quoted(v_.LibGroup.Item(slot)) +
           " is the active library and cannot be removed. Make another library active first.";
  // An unfinished switch may still need the folder.
  if (std::string why =
          LibrarySwitch::unfinishedSwitch(files_, g_.MusicFolder, "removing a library");
      !why.empty())
    return why + ".";
  return {};
}

std::string LibraryRemover::question(int slot) const {
  return "Remove the library " + quoted(v_.LibGroup.Item(slot)) + "? Its folder goes to the " +
         trash_.name() + ", from where you can restore it.";
}

std::string LibraryRemover::remove(int slot) {
  if (std::string why = refusal(slot); !why.empty()) throw std::runtime_error(why);
  const std::string name = v_.LibGroup.Item(slot);
  const std::string folder = Locations::libraryFolder(g_.MusicFolder, name);
  const std::string selected =
      v_.LibGroup.ItemIndex() >= 0 ? v_.LibGroup.Item(v_.LibGroup.ItemIndex()) : std::string();
  const std::string why = trash_.moveToTrash(folder);
  // Whatever the answer, the slots show what is there now.
  lists_.Rescan(selected, g_.ActiveLibKnown ? v_.LibGroup.Item(g_.ActiveLib) : std::string());
  if (!why.empty())
    throw std::runtime_error("The library " + quoted(name) + " could not be moved to the " +
                             trash_.name() + ": " + why + ". Its folder " +
                             quoted(files_.shownPath(folder)) + " was left where it is.");
  // Only once the library has gone: a shortcut left by a crash in between says so when used.
  return shortcuts_ ? shortcuts_->removeFor(name) : std::string();
}
