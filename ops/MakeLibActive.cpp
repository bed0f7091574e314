#include "MakeLibActive.h"

#include <functional>

#include "ActiveLibraryRecord.h"
#include "ActiveLibraryStore.h"
#include "ITunesRestart.h"
#include "LibraryFiles.h"
#include "LibraryLists.h"
#include "LibrarySwitch.h"
#include "Locations.h"
#include "MusicFolderChoice.h"
#include "ProgressSession.h"
#include "Quoted.h"
#include "SwitchQuestions.h"
#include "controls/TCheckBox.h"
#include "controls/TCheckListBox.h"
#include "controls/TImage.h"
#include "controls/TRadioGroup.h"

namespace {

// Whether a library's folder holds no "iTunes Library.itl": whatever else it holds, iTunes
// starts a new library when it is made active.
bool holdsNoITunesLibrary(fs::FileSystem& files, const std::string& folder) {
  return files.isDirectory(folder) &&
         files.kindOf(Locations::inFolder(folder, LibraryFiles[0])) != fs::EntryKind::File;
}

}  // namespace

CommandOutcome MakeLibActive(Globals& g, MainView v, fs::FileSystem& files, Clock& clock,
                             ProcessProbe* processes, ProgressDisplay* progress,
                             const std::vector<ITunesPreferenceFile>& iTunesPreferences,
                             FailureReporter* reporter,
                             const std::vector<std::string>& appPackageFolders,
                             ProcessControl* programs, bool startITunes,
                             InstalledITunes* installedITunes) {
  constexpr const char* kTitle = "Making library active";
  const std::uint8_t prev = g.ActiveLib;
  const auto sel = static_cast<std::uint8_t>(v.LibGroup.ItemIndex());
  if (sel > g.LibCount) return CommandOutcome::Failed;
  const TCheckListBox& list = v.CheckListBox1;
  // The slot past the last library stands for none (no library exists), and the list then shows
  // the iTunes folder's files.
  const bool startEmpty =
      sel < g.LibCount &&
      holdsNoITunesLibrary(files, Locations::libraryFolder(g.MusicFolder, v.LibGroup.Item(sel)));
  if (list.Count() == 0 && !startEmpty) return CommandOutcome::Failed;
  ITunesRestart iTunes(processes, programs, reporter);
  // iTunes' folder already holds the active library's files, and without the save-back a
  // switch would only put older copies over them.
  if (startITunes && sel == prev && g.ActiveLibKnown && !v.CheckBox1.Checked())
    return iTunes.start(v.LibGroup.Item(sel)) ? CommandOutcome::Done : CommandOutcome::Failed;
  // A switch would make the iTunes folder where iTunes does not look.
  if (!files.isDirectory(Locations::iTunesFolder(g.MusicFolder)))
    throw SwitchFailure(noITunesLibraryText(files, g.MusicFoldersLookedAt, g.MusicFolder, false));

  SwitchRequest request;
  request.musicFolder = g.MusicFolder;
  request.previousLibrary = v.LibGroup.Item(prev);
  request.selectedLibrary = v.LibGroup.Item(sel);
  request.ticked = LibraryLists::tickedFiles(list);
  request.saveBack = v.CheckBox1.Checked();
  request.when = clock.now();
  if (request.saveBack && !g.ActiveLibKnown)
    throw SwitchFailure(
        "Molvane cannot tell which library the iTunes folder holds now (" +
        (g.ActiveLibRecordUnreadable
             ? "its record of it, " +
                   quoted(files.shownPath(ActiveLibraryRecord::path(g.MusicFolder))) +
                   ", cannot be read"
             : std::string("the library named in its settings has no folder")) +
        "), so it will not save the iTunes files over the library " +
        quoted(request.previousLibrary) +
        ". Nothing was changed. To switch without saving them, untick \"Overwrite library "
        "files when switching libraries\".");

  LibrarySwitch librarySwitch(files, activeLibraryStore(g, files));
  // Nothing is asked for a switch that would be refused anyway.
  librarySwitch.refuseWhileUnfinished(g.MusicFolder);

  // With nothing to do there is nothing to refuse or ask; from here on files would be swapped.
  if (!iTunes.agreed("make " + quoted(request.selectedLibrary) + " active"))
    return CommandOutcome::Declined;
  // A switch that iTunes will not see, or whose music the user will not see, is made only when
  // the user still wants it.
  if (!appleMusicWouldNotMatterOrUserAgrees(files, appPackageFolders, reporter) ||
      !iTunesWouldSeeOrUserAgrees(g.MusicFolder, files, iTunesPreferences, reporter))
    return CommandOutcome::Declined;

  // A damaged library file in the iTunes folder is not saved over the active library's own
  // copy unasked; skipped, it is kept with what the switch replaces, as every replaced file is.
  if (request.saveBack) {
    const SaveBackChoice choice = saveBackChoice(files, g.MusicFolder, request.previousLibrary,
                                                 request.selectedLibrary, reporter);
    if (choice == SaveBackChoice::Declined) return CommandOutcome::Declined;
    if (choice == SaveBackChoice::Skip) request.saveBack = false;
  }
  // Made active again with the save-back, the library takes the iTunes folder's own file;
  // otherwise its folder's file goes into the iTunes folder, and is looked at first.
  if (!(request.saveBack && sel == prev) &&
      !libraryFileSoundOrUserAgrees(
          files,
          Locations::inFolder(Locations::libraryFolder(g.MusicFolder, request.selectedLibrary),
                              LibraryFiles[0]),
          request.selectedLibrary, installedITunes ? installedITunes->version() : std::string(),
          reporter))
    return CommandOutcome::Declined;

  // iTunes' library leaves the iTunes folder only when the user says so; with no one to ask, the
  // answer is No. Made active again with the save-back, the library takes the iTunes folder's
  // files and none leaves: a save like any other, with nothing to ask.
  const bool leaves = startEmpty && !(request.saveBack && sel == prev);
  if (leaves &&
      !(reporter && reporter->askYesNo(startEmptyQuestion(
                        request.selectedLibrary, request.previousLibrary, request.saveBack))))
    return CommandOutcome::Declined;

  // Which library the set of this switch says was active before it, for undoing it later; none
  // when the iTunes folder's library was not known.
  request.activeBefore = g.ActiveLibKnown ? request.previousLibrary : std::string();
  // Everything has been asked: iTunes lets go of its files, or nothing happens.
  if (!iTunes.quit(progress, kTitle)) return CommandOutcome::Declined;
  SwitchProgressShown shown(progress, kTitle);
  if (librarySwitch.run(request, std::ref(shown)) != LibrarySwitch::Outcome::Done)
    return CommandOutcome::Declined;

  g.ActiveLib = sel;
  g.ActiveLibKnown = true;
  v.Image1.SetTop(LibraryLists::indicatorTop(g.ActiveLib));
  if ((startITunes || iTunes.quitHere()) && !iTunes.start(request.selectedLibrary))
    return CommandOutcome::Failed;
  return CommandOutcome::Done;
}
