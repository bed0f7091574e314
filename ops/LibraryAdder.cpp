#include "LibraryAdder.h"

#include <algorithm>

#include "ITunesCheck.h"
#include "LibraryFiles.h"
#include "LibraryNames.h"
#include "Locations.h"
#include "Quoted.h"
#include "StagedFolder.h"
#include "controls/TCheckBox.h"
#include "controls/TCheckListBox.h"
#include "controls/TRadioGroup.h"

std::string libraryFolderProblem(fs::FileSystem& files, const std::string& musicFolder,
                                 const std::string& name, const std::vector<std::string>& landing) {
  const std::string folder = Locations::libraryFolder(musicFolder, name);
  // The file system answers as it compares names: without regard to case on Windows.
  if (files.exists(folder))
    return "The folder " + quoted(files.shownPath(Locations::librariesRoot(musicFolder))) +
           " already holds a folder or file named " + quoted(name) + ".";
  // The longest name that will land in the folder: the files named, and the library's database
  // files, which every library receives when it is switched away from.
  std::string longest;
  for (const char* file : LibraryFiles)
    if (std::string(file).size() > longest.size()) longest = file;
  for (const std::string& file : landing)
    if (file.size() > longest.size()) longest = file;
  return LibraryNames::pathLengthProblem(folder, name, longest);
}

std::string nameTakenProblem(MainView view, int libCount, const std::string& name, int except) {
  // Compared without regard to case whatever the system: two slots that differ only in case
  // would share one folder on Windows.
  for (int slot = 0; slot < libCount; ++slot)
    if (slot != except && LibraryNames::sameLibraryName(view.LibGroup.Item(slot), name))
      return "There is already a library named " + quoted(view.LibGroup.Item(slot)) + ".";
  return {};
}

LibraryAdder::LibraryAdder(fs::FileSystem& files, Globals& globals, MainView view,
                           ProcessProbe* processes, ProgressDisplay* progress)
    : files_(files), g_(globals), v_(view), processes_(processes), progress_(progress) {}

std::vector<std::string> LibraryAdder::filesToCopy() const {
  std::vector<std::string> names;
  if (!v_.CheckBox2.Checked()) return names;
  // Every item, ticked or not, locked or not.
  for (const TCheckListBox::Entry& item : v_.CheckListBox1.Items()) names.push_back(item.text);
  return names;
}

std::string LibraryAdder::slotsRefusal() const {
  if (g_.LibCount >= v_.LibGroup.Count())
    return "All " + std::to_string(v_.LibGroup.Count()) + " library slots are in use.";
  return {};
}

std::string LibraryAdder::refusal(const std::string& name) { return refusal(name, filesToCopy()); }

std::string LibraryAdder::refusal(const std::string& name, const std::vector<std::string>& landing) {
  if (std::string full = slotsRefusal(); !full.empty()) return full;

  if (std::string problem = LibraryNames::newLibraryNameProblem(name); !problem.empty())
    return problem;

  if (std::string taken = nameTakenProblem(v_, g_.LibCount, name); !taken.empty()) return taken;

  return libraryFolderProblem(files_, g_.MusicFolder, name, landing);
}

LibraryAdder::Result LibraryAdder::add(const std::string& name) {
  return addCopying(name, Locations::iTunesFolder(g_.MusicFolder), filesToCopy());
}

LibraryAdder::Result LibraryAdder::addFrom(const std::string& name, const std::string& source,
                                           const std::vector<std::string>& names) {
  return addCopying(name, source, names);
}

LibraryAdder::Result LibraryAdder::addCopying(const std::string& name, const std::string& source,
                                              const std::vector<std::string>& names) {
  if (std::string why = refusal(name, names); !why.empty()) return {Outcome::NotAdded, why};

  // Files that iTunes is rewriting would be copied torn. A library without content takes
  // nothing from iTunes' files, so it can be added all the same.
  if (!names.empty() && iTunesIsRunning(processes_))
    return {Outcome::NotAdded, kITunesRunningMessage};

  const std::string folder = Locations::libraryFolder(g_.MusicFolder, name);
  const std::string root = Locations::librariesRoot(g_.MusicFolder);
  if (names.empty()) {
    if (fs::Result made = files_.createDirectory(folder); !made)
      return {Outcome::NotAdded, "The library's folder " + quoted(files_.shownPath(folder)) +
                                     " could not be made: " + failureReason(made) + "."};
  } else {
    // Filled under a temporary name and renamed into place whole: a library never shows half
    // filled, even after a power cut in the middle; start-up removes a folder left half made.
    std::vector<StagedFolder::File> copies;
    for (const std::string& file : names)
      copies.push_back({Locations::inFolder(source, file), file});
    const StagedFolder::Result made = StagedFolder(files_, progress_).make(
        Locations::inFolder(root, stagingFolderName()), folder, copies,
        {"The library's folder", "the new library's folder", "The library was not added.",
         "Filling new library"});
    if (made.outcome == StagedFolder::Outcome::Cancelled) return {Outcome::Cancelled, made.why};
    if (made.outcome == StagedFolder::Outcome::Failed) return {Outcome::NotAdded, made.why};
  }
  // The slot stands for a folder that a power cut cannot take away again.
  files_.flushFolder(root);

  // Only now, with the folder in place, does the slot take the name.
  v_.LibGroup.SetItem(g_.LibCount, name);
  ++g_.LibCount;
  return {};
}

std::string LibraryAdder::stagingFolderName() {
  return std::string(fs::kTemporaryPrefix) + "new-library";
}
