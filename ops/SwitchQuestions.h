#pragma once

#include <string>
#include <vector>

#include "FailureReporter.h"
#include "ITunesPreferences.h"
#include "files/FileSystem.h"

// The questions asked before the iTunes folder's files change, when the change may not be
// what the user sees. Each answers whether to go on; without a reporter to ask through, it
// goes on. Both are looked at before each change: either may have changed since the last one.

// When one of appPackageFolders (the user's package data folders) holds the Apple Music app's:
// the music the user sees is then no longer iTunes'.
bool appleMusicWouldNotMatterOrUserAgrees(fs::FileSystem& files,
                                          const std::vector<std::string>& appPackageFolders,
                                          FailureReporter* reporter);

// When iTunes' preferences (read from iTunesPreferences now, since iTunes may have run since)
// name another library folder than the iTunes folder of musicFolder, which the change changes.
bool iTunesWouldSeeOrUserAgrees(const std::string& musicFolder, fs::FileSystem& files,
                                const std::vector<ITunesPreferenceFile>& iTunesPreferences,
                                FailureReporter* reporter);

// Before the library file ("iTunes Library.itl") at libraryFile goes into the iTunes folder as
// library's: asks when it is damaged, or when it was saved by an iTunes newer than
// installedVersion (empty when that is not known: nothing is then compared). A missing file asks
// nothing. With no one to ask, a file that would be asked about is not taken.
bool libraryFileSoundOrUserAgrees(fs::FileSystem& files, const std::string& libraryFile,
                                  const std::string& library, const std::string& installedVersion,
                                  FailureReporter* reporter);

// What the save-back does with the iTunes folder's files: saves them into the active library,
// switches without saving them (they are then kept with what switches replace), or the user
// wants no switch.
enum class SaveBackChoice { Save, Skip, Declined };

// Before the save-back writes the iTunes folder's library file over the active library's own
// copy: when the iTunes folder's is damaged, asks whether to keep active's copy and make
// library active without saving back. Saves when nothing is to be asked; with no one to ask,
// nothing changes.
SaveBackChoice saveBackChoice(fs::FileSystem& files, const std::string& musicFolder,
                              const std::string& active, const std::string& library,
                              FailureReporter* reporter);

// The question asked before a library that holds no iTunes library yet is made active: iTunes'
// current files leave the iTunes folder, saved into the previous library first when saveBack.
std::string startEmptyQuestion(const std::string& library, const std::string& previous,
                               bool saveBack);

// The question asked instead of refusing a change while iTunes runs: `doing` is the change, as
// in "make \"Jazz\" active" or "undo the last switch".
std::string iTunesRunningQuestion(const std::string& doing);
