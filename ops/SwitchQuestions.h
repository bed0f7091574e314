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

// The question asked before a library that holds no iTunes library yet is made active: iTunes'
// current files leave the iTunes folder, saved into the previous library first when saveBack.
std::string startEmptyQuestion(const std::string& library, const std::string& previous,
                               bool saveBack);

// The question asked instead of refusing a change while iTunes runs: `doing` is the change, as
// in "make \"Jazz\" active" or "undo the last switch".
std::string iTunesRunningQuestion(const std::string& doing);
