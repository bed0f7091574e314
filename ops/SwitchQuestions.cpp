#include "SwitchQuestions.h"

#include <optional>

#include "AppleMusicApp.h"
#include "FolderNames.h"
#include "Locations.h"
#include "Quoted.h"

bool appleMusicWouldNotMatterOrUserAgrees(fs::FileSystem& files,
                                          const std::vector<std::string>& appPackageFolders,
                                          FailureReporter* reporter) {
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
  return !opened || FolderNames::sameFolder(files, opened->reached, iTunes) ||
         reporter->askYesNo("iTunes is set to open the library in " + quoted(opened->named) +
                            ", not the one in " + quoted(shown) +
                            " that Molvane switches. iTunes will not see this switch until you "
                            "start it with the Shift key held down and choose the library in " +
                            quoted(shown) + ". The library in " + quoted(opened->named) +
                            " can be brought into Molvane with \"Add library from folder...\" "
                            "in the library list's menu. Switch anyway?");
}

std::string startEmptyQuestion(const std::string& library, const std::string& previous,
                               bool saveBack) {
  const std::string kept =
      saveBack ? "saved into " + quoted(previous) + " first" : "kept with what switches replace";
  return quoted(library) +
         " holds no iTunes library yet. Make it active? iTunes' current library files leave the "
         "iTunes folder (" +
         kept + "), and iTunes starts with a new, empty library, which is saved into " +
         quoted(library) + " at the next switch.";
}

std::string iTunesRunningQuestion(const std::string& doing) {
  return "iTunes is running. Quit iTunes, " + doing + ", and start iTunes again?";
}
