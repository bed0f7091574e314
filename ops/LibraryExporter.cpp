/*
 * Exports a slot's library by listing the files to copy and handing that list to StagedFolder,
 * which fills a temporary folder beside the target and puts it in place. refusal checks the slot
 * and that there is a database file to export. folderRefusal keeps the chosen folder out of the
 * libraries root and the iTunes folder, and freeFolder picks an unused target name. Before
 * staging, exportTo writes a record in the libraries root naming the temporary folder. recover
 * reads that record at start-up, so the record must exist before make runs and is removed only
 * once the folder is gone.
 */
#include "LibraryExporter.h"

#include "FolderNames.h"
#include "ITunesCheck.h"
#include "LibraryFiles.h"
#include "LibraryNames.h"
#include "Locations.h"
#include "Quoted.h"
#include "StagedFolder.h"
#include "controls/TRadioGroup.h"

namespace {

// Numbered names are tried this far; a folder with as many exports of one name is full enough.
constexpr int kMostNumbered = 999;

}  // namespace

LibraryExporter::LibraryExporter(fs::FileSystem& files, const Globals& globals, MainView view,
                                 ProcessProbe* processes, ProgressDisplay* progress)
    : files_(files), g_(globals), v_(view), processes_(processes), progress_(progress) {}

std::string LibraryExporter::stagingFolderName() {
  // recover follows a record only when the last part of its path equals exactly this name.
  return std::string(fs::kTemporaryPrefix) + "export";
}

std::string LibraryExporter::recordName() {
  // A name apart from stagingFolderName(); recover still looks for a record under both names.
  return std::string(fs::kTemporaryPrefix) + "export-record";
}

// The libraries root is checked before the iTunes folder, each first as the same folder and then
// as anything below it, so the message names the closer case.
std::string LibraryExporter::folderRefusal(const std::string& chosen) {
  const std::string shown = quoted(files_.shownPath(chosen));
  const std::string elsewhere = " Choose a folder outside it.";
  const std::string root = Locations::librariesRoot(g_.MusicFolder);
  if (FolderNames::sameFolder(files_, chosen, root))
    return shown + " is Molvane's own folder, where it keeps its libraries." + elsewhere;
  if (FolderNames::atOrBelow(files_, chosen, root))
    return shown + " is in Molvane's own folder " + quoted(files_.shownPath(root)) +
           ", where it keeps its libraries." + elsewhere;
  const std::string iTunes = Locations::iTunesFolder(g_.MusicFolder);
  const std::string switched = " that Molvane switches: its files change with every switch.";
  if (FolderNames::sameFolder(files_, chosen, iTunes))
    return shown + " is the iTunes folder" + switched + elsewhere;
  if (FolderNames::atOrBelow(files_, chosen, iTunes))
    return shown + " is in the iTunes folder " + quoted(files_.shownPath(iTunes)) + switched +
           elsewhere;
  return {};
}

// When ActiveLibKnown is false, even the ActiveLib slot is exported from its own folder under the
// libraries root.
bool LibraryExporter::exportsITunesFolder(int slot) const {
  // Only where the iTunes folder is known to hold this library's files.
  return g_.ActiveLibKnown && slot == g_.ActiveLib;
}

std::string LibraryExporter::refusal(int slot) {
  // Negative and out-of-range slots are refused before LibGroup.Item is read.
  if (slot < 0 || slot >= g_.LibCount) return "Choose a library to export first.";
  const std::string name = v_.LibGroup.Item(slot);
  if (exportsITunesFolder(slot)) {
    // iTunes rewrites its files while it runs: they would be copied torn.
    if (iTunesIsRunning(processes_)) return kITunesRunningMessage;
    const std::string iTunes = Locations::iTunesFolder(g_.MusicFolder);
    // For the active library only the iTunes folder's LibraryFiles[0] counts; the library folder's
    // own copy is not looked at, matching where exportTo takes the database files from.
    if (files_.kindOf(Locations::inFolder(iTunes, LibraryFiles[0])) != fs::EntryKind::File)
      return quoted(name) + " is the active library, and the iTunes folder " +
             quoted(files_.shownPath(iTunes)) + " holds no iTunes library yet: there is no " +
             quoted(LibraryFiles[0]) + " to export.";
    return {};
  }
  // Any other library must hold LibraryFiles[0] as a regular file in its own folder under the
  // libraries root.
  const std::string folder = Locations::libraryFolder(g_.MusicFolder, name);
  if (files_.kindOf(Locations::inFolder(folder, LibraryFiles[0])) != fs::EntryKind::File)
    return quoted(name) + " holds no iTunes library yet: there is no " + quoted(LibraryFiles[0]) +
           " in " + quoted(files_.shownPath(folder)) + " to export.";
  return {};
}

std::string LibraryExporter::freeFolder(const std::string& chosen, const std::string& name) {
  // Tries name, then "name (2)" up to "name (999)"; no "(1)" is ever made. Example: with "name"
  // and "name (2)" present, n=3 gives "name (3)". exists counts any entry, so a file also takes a
  // name. All 999 taken gives empty.
  for (int n = 1; n <= kMostNumbered; ++n) {
    const std::string folder =
        Locations::inFolder(chosen, n == 1 ? name : name + " (" + std::to_string(n) + ")");
    if (!files_.exists(folder)) return folder;
  }
  return {};
}

LibraryExporter::Result LibraryExporter::exportTo(int slot, const std::string& chosen) {
  // The checks run in this order so that folderRefusal is only asked about a path that is a
  // folder; every refusal leaves folder empty and puts the reason in message.
  if (std::string why = refusal(slot); !why.empty()) return {Outcome::NotExported, {}, why};
  const std::string name = v_.LibGroup.Item(slot);
  if (!files_.isDirectory(chosen))
    return {Outcome::NotExported, {}, quoted(files_.shownPath(chosen)) + " is not a folder."};
  if (std::string why = folderRefusal(chosen); !why.empty())
    return {Outcome::NotExported, {}, why};
  const std::string target = freeFolder(chosen, name);
  if (target.empty())
    return {Outcome::NotExported, {},
            "The folder " + quoted(files_.shownPath(chosen)) + " holds no free name for " +
                quoted(name) + " up to " + quoted(name + " (" + std::to_string(kMostNumbered) + ")") +
                "."};

  // The library's folder gives every file but its hidden ones; for the active library the
  // iTunes folder gives the database files it holds, and the folder's own copies, older, stay.
  const bool active = exportsITunesFolder(slot);
  const std::string library = Locations::libraryFolder(g_.MusicFolder, name);
  const std::string iTunes = Locations::iTunesFolder(g_.MusicFolder);
  std::vector<StagedFolder::File> copies;
  // LibraryFiles missing from the iTunes folder are simply not copied.
  if (active)
    for (const char* file : LibraryFiles)
      if (files_.kindOf(Locations::inFolder(iTunes, file)) == fs::EntryKind::File)
        copies.push_back({Locations::inFolder(iTunes, file), file});
  for (const fs::DirEntry& e : files_.findEntries(Locations::searchPath(library))) {
    // Subfolders and names that passesEntryFilter rejects are left out. For the active library the
    // folder's own database files are skipped, so each target name is given only once.
    if (e.isDirectory || !LibraryNames::passesEntryFilter(e.name)) continue;
    if (active && isLibraryFile(e.name)) continue;
    copies.push_back({Locations::inFolder(library, e.name), e.name});
  }

  // The record names the temporary folder before it exists, so that start-up can remove it
  // whatever instant the power goes.
  const std::string staging = Locations::inFolder(chosen, stagingFolderName());
  const std::string record =
      Locations::inFolder(Locations::librariesRoot(g_.MusicFolder), recordName());
  // Nothing has been staged yet when the record cannot be written, so returning is enough.
  if (fs::Result written = files_.writeFile(record, staging + "\n"); !written)
    return {Outcome::NotExported, {},
            "The library " + quoted(name) + " could not be exported: " +
                quoted(files_.shownPath(record)) + " could not be written: " +
                failureReason(written) + "."};
  const StagedFolder::Result made = StagedFolder(files_, progress_).make(
      staging, target, copies,
      {"The folder", "the exported library's folder", "The library was not exported.",
       "Exporting library"});
  // A temporary folder that could not be removed stays named, for start-up to remove.
  if (!files_.exists(staging)) files_.removeFile(record);
  // Cancelled and failed results pass StagedFolder's reason through unchanged; the record was
  // already dealt with just above.
  if (made.outcome == StagedFolder::Outcome::Cancelled)
    return {Outcome::Cancelled, {}, made.why};
  if (made.outcome == StagedFolder::Outcome::Failed)
    return {Outcome::NotExported, {}, made.why};

  // The success message is built only once make has succeeded; folder carries the target that was
  // filled.
  std::string message = "The library " + quoted(name) + " was exported to " +
                        quoted(files_.shownPath(target)) + ".";
  if (active)
    message += " It is the active library, so its database files are the iTunes folder's, as "
               "iTunes has them now.";
  message += " iTunes opens it when you hold down the Shift key as iTunes starts and choose it "
             "there; \"Add library from folder...\" brings it back in.";
  return {Outcome::Exported, target, message};
}

void LibraryExporter::recover(fs::FileSystem& files, const std::string& musicFolder) {
  // An older version's record bore the temporary folder's name.
  for (const std::string& name : {recordName(), stagingFolderName()}) {
    // A record that is not a regular file is skipped.
    const std::string record = Locations::inFolder(Locations::librariesRoot(musicFolder), name);
    if (files.kindOf(record) != fs::EntryKind::File) continue;
    std::string text;
    // If readFile leaves text empty, no '\\' is found and only the record is removed.
    files.readFile(record, text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // A record that names anything but an export's temporary folder is not followed.
    const std::size_t cut = text.find_last_of('\\');
    // Only '\\' separates parts here. Example: a record ending in "\Backups\" plus the staging
    // name is followed when that path is a folder, while one ending in "\Backups\Mine" is not, and
    // only the record goes.
    if (cut != std::string::npos && text.substr(cut + 1) == stagingFolderName() &&
        files.isDirectory(text)) {
      StagedFolder(files, nullptr).clear(text);
      if (files.exists(text)) continue;  // tried again at the next start
    }
    // Reached when the record names no folder to clear or that folder is gone, so a record never
    // outlives its folder.
    files.removeFile(record);
  }
}
