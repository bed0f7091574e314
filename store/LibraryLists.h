#pragma once

#include <string>
#include <vector>

#include "Globals.h"
#include "MainView.h"
#include "files/FileSystem.h"

class TCheckListBox;
class TImage;

// The scans that fill the file list and the library list, and the selection handler.
class LibraryLists {
public:
  LibraryLists(fs::FileSystem& files, Globals& globals, MainView view);

  // Appends the folder's entries that pass the file filter to the file list, in the order the
  // system lists them, and ticks and locks the library database files among them.
  void FindFiles(const std::string& folder);
  // Fills the slots from the libraries root, sets LibCount and ActiveLib, selects the active
  // slot (running the selection handler) and places the indicator.
  void FindLibs();
  // After a library was renamed or removed, or a switch undone: fills the slots again from the
  // libraries root (the free ones as at start-up), finds the active library by the name active
  // (empty: not known), which becomes ActiveLibName, selects the slot of the library named
  // selected when it is still there (the active slot otherwise) and lists its folder again.
  void Rescan(const std::string& selected, const std::string& active);
  // The library list's selection changed: list that library's folder, or return the
  // selection to the active slot when the picked slot holds no library.
  void LibGroupClick();

  // The file list's ticked items, in list order: the files a switch moves.
  static std::vector<std::string> tickedFiles(const TCheckListBox& list);

  // The indicator's top for a slot: two pixels below the top of the slot's row.
  static int indicatorTop(int slot) { return 48 + 24 * slot; }
  // The slot an indicator at that top stands beside.
  static int indicatorSlot(int top) { return (top - 48) / 24; }
  void placeIndicator();

private:
  fs::FileSystem& files_;
  Globals& g_;
  MainView v_;
};
