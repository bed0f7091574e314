#include "SwitchUndo.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "ITunesRestart.h"
#include "LibraryFiles.h"
#include "LibraryNames.h"
#include "Locations.h"
#include "ProgressSession.h"
#include "Quoted.h"
#include "SwitchQuestions.h"
#include "controls/TCheckBox.h"
#include "controls/TCheckListBox.h"
#include "controls/TImage.h"
#include "controls/TRadioGroup.h"

SwitchUndo::SwitchUndo(fs::FileSystem& files, Globals& globals, MainView view, LibraryLists& lists,
                       StoreLibraryName storeName)
    : files_(files), g_(globals), v_(view), lists_(lists), storeName_(std::move(storeName)) {}

SwitchUndo::Candidate SwitchUndo::candidate() {
  Candidate c;
  ReplacedFiles replaced(files_, g_.MusicFolder);
  c.set = replaced.newestSet();
  if (c.set.empty()) {
    c.why = "There is no switch to undo.";
    return c;
  }
  const std::string last = "The last switch, of " + ReplacedFiles::shownTime(c.set) + ", ";
  if (!replaced.readRecord(c.set, c.record)) {
    c.why = last + "cannot be undone: Molvane kept its files, but not which libraries it "
                   "switched between. Its files are in " +
            quoted(files_.shownPath(replaced.setFolder(c.set))) + ".";
    return c;
  }
  const std::string active =
      g_.ActiveLibKnown && g_.ActiveLib < g_.LibCount ? v_.LibGroup.Item(g_.ActiveLib) : "";
  if (active != c.record.to) {
    c.why = last + "made " + quoted(c.record.to) + " active, but " +
            (active.empty() ? std::string("Molvane cannot tell which library is active now")
                            : quoted(active) + " is active now") +
            ", so it cannot be undone.";
    return c;
  }
  std::set<std::string> libraries = {c.record.from, c.record.to};
  for (const auto& [origin, names] : replaced.contents(c.set)) {
    const std::string folder = replaced.folderOfOrigin(origin);
    if (folder.empty()) {
      c.why = last + "cannot be undone: its set of files holds the folder " + quoted(origin) +
              ", which Molvane did not make.";
      return c;
    }
    if (origin != ReplacedFiles::kITunesOrigin)
      libraries.insert(folder.substr(folder.find_last_of('\\') + 1));
  }
  for (const auto& [origin, name] : c.record.added)
    if (replaced.folderOfOrigin(origin).empty()) {
      c.why = last + "cannot be undone: its record names the folder " + quoted(origin) +
              ", which Molvane did not make.";
      return c;
    }
  for (const std::string& library : libraries)
    if (!files_.isDirectory(Locations::libraryFolder(g_.MusicFolder, library))) {
      c.why = last + "cannot be undone: the library " + quoted(library) +
              " that it changed is no longer there.";
      return c;
    }
  return c;
}

std::string SwitchUndo::question(const Candidate& c, bool saveBack) {
  std::string text = "Undo the switch of " + ReplacedFiles::shownTime(c.set) + " from " + quoted(c.record.from) +
                     " to " + quoted(c.record.to) + "? The iTunes folder and " +
                     quoted(c.record.from) + " get back the files they had before it.";
  if (saveBack)
    text += " What the iTunes folder holds now is saved into " + quoted(c.record.to) + " first.";
  return text;
}

LibrarySwitch::Plan SwitchUndo::plan(const Candidate& c, bool saveBack,
                                     const std::vector<std::string>& ticked,
                                     const LocalTime& when) {
  ReplacedFiles replaced(files_, g_.MusicFolder);
  const std::string iTunes = Locations::iTunesFolder(g_.MusicFolder);
  LibrarySwitch::Plan plan;
  plan.musicFolder = g_.MusicFolder;
  plan.library = c.record.from;
  plan.activeBefore = c.record.to;
  plan.when = when;

  // What the set holds goes back where it came from; each target is given content once.
  std::set<std::pair<std::string, std::string>> targets;
  std::vector<std::string> iTunesNames;
  for (const auto& [origin, names] : replaced.contents(c.set)) {
    const std::string folder = replaced.folderOfOrigin(origin);
    const std::string from = Locations::inFolder(replaced.setFolder(c.set), origin);
    for (const std::string& name : names) {
      plan.copies.push_back({Locations::inFolder(from, name), folder, name});
      targets.insert({folder, name});
      if (folder == iTunes) iTunesNames.push_back(name);
    }
  }
  // What the switch made where there was nothing moves into the new set.
  for (const auto& [origin, name] : c.record.added) {
    const std::string folder = replaced.folderOfOrigin(origin);
    if (!targets.insert({folder, name}).second) continue;
    plan.asides.push_back({{}, folder, name});
    if (folder == iTunes) iTunesNames.push_back(name);
  }
  // A database file that iTunes made since the switch belongs to the library active now and
  // leaves with its others, so that the iTunes folder holds only the library the undo makes
  // active. (The switch took every other one out, or brought it in.) Undoing a switch that made
  // the active library active again leaves it active: what iTunes made stays.
  if (c.record.from != c.record.to) {
    for (const char* file : LibraryFiles) {
      if (files_.kindOf(Locations::inFolder(iTunes, file)) != fs::EntryKind::File) continue;
      if (!targets.insert({iTunes, file}).second) continue;
      plan.asides.push_back({{}, iTunes, file});
      iTunesNames.push_back(file);
    }
  }
  if (saveBack) {
    // The iTunes folder's files that the undo replaces or moves away, and the ticked ones, as
    // a switch saves them back: into the library active now, before anything is replaced.
    const std::string active = Locations::libraryFolder(g_.MusicFolder, c.record.to);
    std::vector<std::string> names = iTunesNames;
    names.insert(names.end(), ticked.begin(), ticked.end());
    std::vector<LibrarySwitch::Copy> saves;
    for (const std::string& name : names) {
      if (files_.kindOf(Locations::inFolder(iTunes, name)) != fs::EntryKind::File) continue;
      // The set's own file wins where both would give the library's file content.
      if (!targets.insert({active, name}).second) continue;
      saves.push_back({Locations::inFolder(iTunes, name), active, name});
    }
    plan.copies.insert(plan.copies.begin(), saves.begin(), saves.end());
  }
  return plan;
}

CommandOutcome SwitchUndo::run(Clock& clock, ProcessProbe* processes, ProgressDisplay* progress,
                               const std::vector<ITunesPreferenceFile>& iTunesPreferences,
                               FailureReporter* reporter, ProcessControl* programs,
                               InstalledITunes* installedITunes) {
  constexpr const char* kTitle = "Undoing the last switch";
  const Candidate c = candidate();
  if (!c.ok()) throw SwitchFailure(c.why);
  ITunesRestart iTunes(processes, programs, reporter);
  if (!iTunes.agreed("undo the last switch")) return CommandOutcome::Declined;
  const bool saveBack = v_.CheckBox1.Checked();
  if (reporter && !reporter->askYesNo(question(c, saveBack))) return CommandOutcome::Declined;
  if (!iTunesWouldSeeOrUserAgrees(g_.MusicFolder, files_, iTunesPreferences, reporter))
    return CommandOutcome::Declined;

  const std::vector<std::string> ticked = LibraryLists::tickedFiles(v_.CheckListBox1);
  LibrarySwitch::Plan plan = this->plan(c, saveBack, ticked, clock.now());
  const std::string iTunesFolder = Locations::iTunesFolder(g_.MusicFolder);
  const auto libraryFileCopy = [&](const std::string& folder) {
    for (const LibrarySwitch::Copy& copy : plan.copies)
      if (copy.folder == folder && copy.name == LibraryFiles[0]) return copy.source;
    return std::string();
  };
  // As a switch does: a damaged library file of the iTunes folder is not saved over the active
  // library's own copy unasked, and the file put back into the iTunes folder is looked at.
  if (!libraryFileCopy(Locations::libraryFolder(g_.MusicFolder, c.record.to)).empty()) {
    const SaveBackChoice choice =
        saveBackChoice(files_, g_.MusicFolder, c.record.to, c.record.from, reporter);
    if (choice == SaveBackChoice::Declined) return CommandOutcome::Declined;
    if (choice == SaveBackChoice::Skip) plan = this->plan(c, false, ticked, plan.when);
  }
  if (const std::string back = libraryFileCopy(iTunesFolder);
      !back.empty() && !libraryFileSoundOrUserAgrees(
                           files_, back, c.record.from,
                           installedITunes ? installedITunes->version() : std::string(), reporter))
    return CommandOutcome::Declined;
  if (!iTunes.quit(progress, kTitle)) return CommandOutcome::Declined;
  SwitchProgressShown shown(progress, kTitle);
  if (LibrarySwitch(files_, storeName_).run(plan, std::ref(shown)) != LibrarySwitch::Outcome::Done)
    return CommandOutcome::Declined;

  // The lamp moves, and the shown library's files may have changed.
  const int selected = v_.LibGroup.ItemIndex();
  lists_.Rescan(selected >= 0 ? v_.LibGroup.Item(selected) : std::string(), c.record.from);
  if (iTunes.quitHere() && !iTunes.start(c.record.from)) return CommandOutcome::Failed;
  return CommandOutcome::Done;
}
