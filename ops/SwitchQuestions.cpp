/*
 * Checks run before a switch, each either finding nothing to ask or asking the user through the
 * FailureReporter, plus builders of question text. The boolean checks answer whether the switch
 * may go on, and treat a null reporter differently: the Apple Music and iTunes-folder checks pass,
 * while the library-file check refuses whenever a question arises. saveBackChoice chooses between
 * saving the iTunes folder's library file into the active library, skipping that save, or
 * stopping.
 */
#include "SwitchQuestions.h"

#include <optional>

#include "AppleMusicApp.h"
#include "FolderNames.h"
#include "ITunesVersion.h"
#include "LibraryFiles.h"
#include "LibraryHeader.h"
#include "Locations.h"
#include "Quoted.h"

bool appleMusicWouldNotMatterOrUserAgrees(fs::FileSystem& files,
                                          const std::vector<std::string>& appPackageFolders,
                                          FailureReporter* reporter) {
  // Short-circuit: with no reporter, or no Apple Music app set up, nothing is asked and the answer
  // is true.
  return !reporter || !AppleMusicApp::isSetUp(appPackageFolders, files) ||
         reporter->askYesNo("The Apple Music app is set up for you. Once it is, your music is in "
                            "Apple Music and iTunes shows only podcasts and audiobooks, so "
                            "switching iTunes' library may not change the music you see. Switch "
                            "anyway?");
}

bool iTunesWouldSeeOrUserAgrees(const std::string& musicFolder, fs::FileSystem& files,
                                const std::vector<ITunesPreferenceFile>& iTunesPreferences,
                                FailureReporter* reporter) {
  if (!reporter) return true;
  const std::string iTunes = Locations::iTunesFolder(musicFolder);
  const std::optional<ITunesPreferences::LibraryFolder> opened =
      ITunesPreferences::libraryFolder(iTunesPreferences, files);
  // iTunes' folder as iTunes wrote it; the iTunes folder as the system writes it.
  const std::string shown = files.shownPath(iTunes);
  // True when the preferences name no library folder or one that FolderNames::sameFolder takes for
  // the iTunes folder; only otherwise is the user asked.
  return !opened || FolderNames::sameFolder(files, opened->reached, iTunes) ||
         reporter->askYesNo("iTunes is set to open the library in " + quoted(opened->named) +
                            ", not the one in " + quoted(shown) +
                            " that Molvane switches. iTunes will not see this switch until you "
                            "start it with the Shift key held down and choose the library in " +
                            quoted(shown) + ". The library in " + quoted(opened->named) +
                            " can be brought into Molvane with \"Add library from folder...\" "
                            "in the library list's menu. Switch anyway?");
}

bool libraryFileSoundOrUserAgrees(fs::FileSystem& files, const std::string& libraryFile,
                                  const std::string& library, const std::string& installedVersion,
                                  FailureReporter* reporter) {
  // A missing file, or a folder under that name, gives nothing to check.
  if (files.kindOf(libraryFile) != fs::EntryKind::File) return true;
  const LibraryHeader header = LibraryHeader::read(files, libraryFile);
  std::string question;
  // One that cannot be read fails the switch's own copy, which says why.
  if (header.unreadable) return true;
  // Damage is asked about before version; the version question arises only for a whole file when
  // the installed version is known.
  if (!header.whole)
    question = "The library file of " + quoted(library) + " is damaged: " + header.damage +
               ". iTunes will not be able to open it. Make " + quoted(library) + " active anyway?";
  else if (!installedVersion.empty() && isNewerITunes(header.version, installedVersion))
    question = quoted(library) + " was last saved by iTunes " + header.version +
               ", newer than the iTunes on this computer (" + installedVersion +
               "), which may refuse to open it. Make " + quoted(library) + " active anyway?";
  // Without a reporter a question that arises counts as a no, so a damaged or too-new file stops
  // the switch.
  return question.empty() || (reporter && reporter->askYesNo(question));
}

SaveBackChoice saveBackChoice(fs::FileSystem& files, const std::string& musicFolder,
                              const std::string& active, const std::string& library,
                              FailureReporter* reporter) {
  // The first of LibraryFiles names the file compared in both folders.
  const std::string iTunesCopy =
      Locations::inFolder(Locations::iTunesFolder(musicFolder), LibraryFiles[0]);
  const std::string ownCopy =
      Locations::inFolder(Locations::libraryFolder(musicFolder, active), LibraryFiles[0]);
  // Only a copy of the active library's own is at stake; a damaged file saved where there is
  // none loses nothing.
  if (files.kindOf(iTunesCopy) != fs::EntryKind::File ||
      files.kindOf(ownCopy) != fs::EntryKind::File)
    return SaveBackChoice::Save;
  const LibraryHeader header = LibraryHeader::read(files, iTunesCopy);
  // Only a file read as damaged is at stake; a whole or unreadable one is saved as usual.
  if (header.whole || header.unreadable) return SaveBackChoice::Save;
  const bool skip =
      reporter && reporter->askYesNo(
                      "The iTunes folder's library file is damaged: " + header.damage + ". Keep " +
                      quoted(active) + "'s own copy and make " + quoted(library) + " active?");
  // A yes keeps the active library's own copy (Skip); a no, or no reporter, gives Declined.
  return skip ? SaveBackChoice::Skip : SaveBackChoice::Declined;
}

std::string startEmptyQuestion(const std::string& library, const std::string& previous,
                               bool saveBack) {
  // saveBack picks the clause that says where the current files go.
  const std::string kept =
      saveBack ? "saved into " + quoted(previous) + " first" : "kept with what switches replace";
  return quoted(library) +
         " holds no iTunes library yet. Make it active? iTunes' current library files leave the "
         "iTunes folder (" +
         kept + "), and iTunes starts with a new, empty library, which is saved into " +
         quoted(library) + " at the next switch.";
}

std::string iTunesRunningQuestion(const std::string& doing) {
  // doing stands as a clause: "switch libraries" gives "iTunes is running. Quit iTunes, switch
  // libraries, and start iTunes again?".
  return "iTunes is running. Quit iTunes, " + doing + ", and start iTunes again?";
}
