/*
 * Fills the main view's library radio group and file check list from folder scans, keeping
 * LibCount, ActiveLib, ActiveLibKnown and ActiveLibName in the shared globals. FindLibs fills the
 * slots from the libraries root, and LibGroupClick lists the selected slot's folder through
 * FindFiles. Rescan resets the slots and runs both in that order, holding the click handler back
 * until the new selection is set.
 */
#include "LibraryLists.h"

#include "LibraryFiles.h"
#include "LibraryNames.h"
#include "Locations.h"
#include "controls/TCheckListBox.h"
#include "controls/TImage.h"
#include "controls/TRadioGroup.h"

LibraryLists::LibraryLists(fs::FileSystem& files, Globals& globals, MainView view)
    : files_(files), g_(globals), v_(view) {}

void LibraryLists::FindFiles(const std::string& folder) {
  TCheckListBox& list = v_.CheckListBox1;
  const std::vector<fs::DirEntry> entries = files_.findEntries(Locations::searchPath(folder));
  list.BeginUpdate();
  for (const fs::DirEntry& entry : entries) {
    if (!LibraryNames::isFileListEntry(entry.name)) continue;
    list.Add(entry.name);
    // Library database files are ticked and disabled, so the user cannot untick them.
    if (isLibraryFile(entry.name)) {
      const int last = list.Count() - 1;
      list.SetChecked(last, true);
      list.SetItemEnabled(last, false);
    }
  }
  list.EndUpdate();
}

void LibraryLists::FindLibs() {
  TRadioGroup& group = v_.LibGroup;
  g_.LibCount = 0;
  const auto root = Locations::searchPath(Locations::librariesRoot(g_.MusicFolder));
  for (const fs::DirEntry& entry : files_.findEntries(root)) {
    if (!LibraryNames::isLibraryEntry(entry.name)) continue;
    // Five slots: a sixth library has nowhere to go and is passed over.
    if (g_.LibCount >= group.Count()) break;
    ++g_.LibCount;
    group.SetItem(g_.LibCount - 1, entry.name);
    // Only an exact match with ActiveLibName marks a slot active; without one, ActiveLib keeps its
    // earlier value.
    if (entry.name == g_.ActiveLibName) {
      g_.ActiveLib = static_cast<std::uint8_t>(g_.LibCount - 1);
      g_.ActiveLibKnown = true;
    }
  }
  group.SetItemIndex(g_.ActiveLib);
  placeIndicator();
}

void LibraryLists::Rescan(const std::string& selected, const std::string& active) {
  TRadioGroup& group = v_.LibGroup;
  if (!active.empty()) g_.ActiveLibName = active;
  const std::vector<std::string>& initial = group.Definition().items;
  for (int i = 0; i < group.Count(); ++i)
    group.SetItem(i, static_cast<std::size_t>(i) < initial.size() ? initial[i] : std::string());
  g_.ActiveLib = 0;
  g_.ActiveLibKnown = false;
  // Selected quietly first: FindLibs must not list a folder that may have gone.
  const TNotifyEvent onClick = group.OnClick;
  group.OnClick = nullptr;
  FindLibs();
  // A slot named selected wins over the active slot; with no match the active slot is kept.
  int slot = g_.ActiveLib;
  for (int i = 0; i < g_.LibCount; ++i)
    if (group.Item(i) == selected) slot = i;
  group.SetItemIndex(slot);
  group.OnClick = onClick;
  // The handler is run once by hand after being restored, so only the final selection's folder is
  // listed.
  LibGroupClick();
}

void LibraryLists::LibGroupClick() {
  TRadioGroup& group = v_.LibGroup;
  const int s = group.ItemIndex();
  // A free slot, or no selection, snaps back to the active slot without listing anything.
  if (s < 0 || s >= g_.LibCount) {
    group.SetItemIndex(g_.ActiveLib);
    return;
  }
  v_.CheckListBox1.Clear();
  FindFiles(Locations::libraryFolder(g_.MusicFolder, group.Item(s)));
}

void LibraryLists::placeIndicator() { v_.Image1.SetTop(indicatorTop(g_.ActiveLib)); }

std::vector<std::string> LibraryLists::tickedFiles(const TCheckListBox& list) {
  std::vector<std::string> ticked;
  for (const TCheckListBox::Entry& item : list.Items())
    if (item.checked) ticked.push_back(item.text);
  return ticked;
}
