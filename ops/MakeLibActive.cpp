#include "MakeLibActive.h"

#include <optional>

#include "ActiveLibraryRecord.h"
#include "AppleMusicApp.h"
#include "FolderNames.h"
#include "ITunesCheck.h"
#include "LibraryFiles.h"
#include "LibraryLists.h"
#include "Locations.h"
#include "MusicFolderChoice.h"
#include "ProgressSession.h"
#include "ERegistryException.h"
#include "TRegistry.h"
#include "controls/TCheckBox.h"
#include "controls/TCheckListBox.h"
#include "controls/TImage.h"
#include "controls/TRadioGroup.h"

// The settings key below HKEY_LOCAL_MACHINE, opened without being created. When it is open
// already the relative open fails and leaves it open, which is just as good.
void storeLibraryName(TRegistry& reg, const std::string& name) {
  reg.SetRootKey(reg::kLocalMachine);
  reg.OpenKey(Locations::kSettingsKey);
  std::string previous;
  try {
    previous = reg.ReadString("Library Name");
  } catch (const ERegistryException&) {
  }
  reg.WriteString("Library Name", name);
  // The switch removes its journal once the name is stored; Windows would write the name out
  // seconds later, and a power cut in between would leave the iTunes folder holding one
  // library's files under another's name. A name that cannot be made durable is taken back,
  // and the switch is undone as for a failed write.
  if (!reg.FlushKey()) {
    try {
      reg.WriteString("Library Name", previous);
    } catch (const ERegistryException&) {
    }
    throw ERegistryException("Failed to set data for 'Library Name'");
  }
}

namespace {

// "Library Name" as it was, to put back when the record cannot follow it; none when it cannot
// be read.
std::optional<std::string> storedLibraryName(TRegistry& reg) {
  reg.SetRootKey(reg::kLocalMachine);
  reg.OpenKey(Locations::kSettingsKey);
  try {
    return reg.ReadString("Library Name");
  } catch (const ERegistryException&) {
    return std::nullopt;
  }
}

// Whether a library's folder holds none of iTunes' database files: iTunes has never worked with
// it, and making it active lets iTunes start a new library.
bool holdsNoITunesLibrary(fs::FileSystem& files, const std::string& folder) {
  if (!files.isDirectory(folder)) return false;
  for (const char* name : LibraryFiles)
    if (files.kindOf(Locations::inFolder(folder, name)) == fs::EntryKind::File) return false;
  return true;
}

}  // namespace

std::string startEmptyQuestion(const std::string& library, const std::string& previous,
                               bool saveBack) {
  const std::string kept =
      saveBack ? "saved into \"" + previous + "\" first" : "kept with what switches replace";
  return "\"" + library +
         "\" holds no iTunes library yet. Make it active? iTunes' current library "
         "files leave the iTunes folder (" +
         kept +
         "), and iTunes starts with a new, empty "
         "library, which is saved into \"" +
         library + "\" at the next switch.";
}

void storeActiveLibrary(TRegistry& reg, fs::FileSystem& files, const std::string& musicFolder,
                        const std::string& name) {
  const std::string root = Locations::librariesRoot(musicFolder);
  // Without a libraries root there is no library either, and nothing a record could name.
  const bool keepsRecord = files.isDirectory(root);
  const std::optional<std::string> before =
      keepsRecord ? storedLibraryName(reg) : std::optional<std::string>();
  // The record, which start-up believes over the setting, is written last: when it cannot be
  // written, what it said before still holds for this user.
  storeLibraryName(reg, name);
  if (!keepsRecord) return;
  if (const fs::Result r = ActiveLibraryRecord(files, musicFolder).write(name); !r) {
    // Where there is no record yet the setting is what the next start believes: it must not
    // name a library whose files the iTunes folder may not hold.
    if (before && *before != name) {
      try {
        storeLibraryName(reg, *before);
      } catch (const ERegistryException&) {
      }
    }
    throw SwitchFailure("Could not write \"" + std::string(ActiveLibraryRecord::kFileName) +
                        "\" in \"" + files.shownPath(root) + "\": " + r.reason);
  }
}

void MakeLibActive(Globals& g, MainView v, fs::FileSystem& files, Clock& clock,
                   ProcessProbe* processes, ProgressDisplay* progress,
                   const std::vector<ITunesPreferenceFile>& iTunesPreferences,
                   FailureReporter* reporter, const std::vector<std::string>& appPackageFolders) {
  const std::uint8_t prev = g.ActiveLib;
  const auto sel = static_cast<std::uint8_t>(v.LibGroup.ItemIndex());
  if (sel > g.LibCount) return;
  const TCheckListBox& list = v.CheckListBox1;
  // The slot past the last library stands for none (no library exists), and the list then shows
  // the iTunes folder's files.
  const bool startEmpty =
      sel < g.LibCount &&
      holdsNoITunesLibrary(files, Locations::libraryFolder(g.MusicFolder, v.LibGroup.Item(sel)));
  if (list.Count() == 0 && !startEmpty) return;
  // With nothing to do there is nothing to refuse; from here on files would be swapped.
  refuseWhileITunesRuns(processes);
  // A switch would make the iTunes folder where iTunes does not look.
  if (!files.isDirectory(Locations::iTunesFolder(g.MusicFolder)))
    throw SwitchFailure(noITunesLibraryText(files, g.MusicFoldersLookedAt, g.MusicFolder, false));

  SwitchRequest request;
  request.musicFolder = g.MusicFolder;
  request.previousLibrary = v.LibGroup.Item(prev);
  request.selectedLibrary = v.LibGroup.Item(sel);
  // The list of an empty library shows none of the database files, which every switch saves.
  if (startEmpty) request.ticked.assign(LibraryFiles.begin(), LibraryFiles.end());
  for (int i = 0; i < list.Count(); ++i)
    if (list.Checked(i)) request.ticked.push_back(list.Item(i));
  request.saveBack = v.CheckBox1.Checked();
  request.startEmpty = startEmpty;
  request.when = clock.now();
  if (request.saveBack && !g.ActiveLibKnown)
    throw SwitchFailure(
        "Molvane cannot tell which library the iTunes folder holds now (" +
        (g.ActiveLibRecordUnreadable
             ? "its record of it, \"" + files.shownPath(ActiveLibraryRecord::path(g.MusicFolder)) +
                   "\", cannot be read"
             : std::string("the library named in its settings has no folder")) +
        "), so it will not save the iTunes files over the library \"" + request.previousLibrary +
        "\". Nothing was changed. To switch without saving them, untick \"Overwrite library "
        "files when switching libraries\".");

  LibrarySwitch librarySwitch(files, [&g, &files](const std::string& name) {
    storeActiveLibrary(*g.Reg, files, g.MusicFolder, name);
  });
  // Nothing is asked for a switch that would be refused anyway.
  librarySwitch.refuseWhileUnfinished(g.MusicFolder);

  // A switch that iTunes will not see, or whose music the user will not see, is made only when
  // the user still wants it. Both are looked at before each switch: either may have changed
  // since the last one.
  if (reporter) {
    if (AppleMusicApp::isSetUp(appPackageFolders, files) &&
        !reporter->askYesNo("The Apple Music app is set up for you. Once it is, your music is in "
                            "Apple Music and iTunes shows only podcasts and audiobooks, so "
                            "switching iTunes' library may not change the music you see. Switch "
                            "anyway?"))
      return;
    const std::string iTunes = Locations::iTunesFolder(g.MusicFolder);
    const std::optional<ITunesPreferences::LibraryFolder> opened =
        ITunesPreferences::libraryFolder(iTunesPreferences, files);
    // iTunes' folder as iTunes wrote it; the iTunes folder as the system writes it.
    const std::string shown = files.shownPath(iTunes);
    if (opened && !FolderNames::sameFolder(files, opened->reached, iTunes) &&
        !reporter->askYesNo("iTunes is set to open the library in \"" + opened->named +
                            "\", not the one in \"" + shown +
                            "\" that Molvane switches. iTunes will not see this switch until you "
                            "start it with the Shift key held down and choose the library in \"" +
                            shown + "\". Switch anyway?"))
      return;
  }

  // iTunes' library leaves the iTunes folder only when the user says so; with no one to ask, the
  // answer is No. Made active again with the save-back, the library takes the iTunes folder's
  // files and none leaves: a save like any other, with nothing to ask.
  const bool leaves = startEmpty && !(request.saveBack && sel == prev);
  if (leaves &&
      !(reporter && reporter->askYesNo(startEmptyQuestion(
                        request.selectedLibrary, request.previousLibrary, request.saveBack))))
    return;

  // The switch sizes what it copies and reports the whole with each step: the display begins
  // at the first report, so nothing is planned or sized twice.
  std::optional<ProgressSession> shown;
  const SwitchProgress report = [&shown, progress](std::uint64_t done, std::uint64_t total,
                                                   const std::string& file) {
    if (!shown) shown.emplace(progress, "Making library active", total);
    return shown->update(file, done);
  };
  if (librarySwitch.run(request, report) != LibrarySwitch::Outcome::Done) return;

  g.ActiveLib = sel;
  g.ActiveLibKnown = true;
  v.Image1.SetTop(LibraryLists::indicatorTop(g.ActiveLib));
}

void recoverInterruptedSwitch(const std::string& musicFolder, fs::FileSystem& files,
                              reg::Backend& registry) {
  TRegistry reg(registry);
  LibrarySwitch(files, [&reg, &files, &musicFolder](const std::string& name) {
    storeActiveLibrary(reg, files, musicFolder, name);
  }).recover(musicFolder);
}
