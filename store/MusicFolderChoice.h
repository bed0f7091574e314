#pragma once

#include <string>
#include <vector>

#include "files/FileSystem.h"

// Which folder Molvane takes as the user's music folder, out of the places it may be: the
// folder built from "HOMEDRIVE" and "HOMEPATH" first, the system's own Music folder second (a
// Documents or Music folder that was moved, or a Wine prefix, leaves only the second one
// leading to the library). The program, its installers and its scripts all ask this one
// function, so they always agree.
struct MusicFolderChoice {
  std::string folder;                  // the music folder, without a trailing separator
  std::vector<std::string> lookedAt;   // the distinct candidates, in order, as looked at
  bool hasITunes = false;              // folder holds an "iTunes" folder
  bool hasLibraries = false;           // folder holds a "Molvane" folder
};

// The first candidate that holds an "iTunes" folder; when none does, the first that holds a
// "Molvane" folder; when none does, the first candidate. Empty candidates (a place the system
// could not name) are passed over; a candidate that names the same folder as an earlier one,
// as Windows compares names, is looked at once.
MusicFolderChoice chooseMusicFolder(const std::vector<std::string>& candidates,
                                    fs::FileSystem& files);

// What the user is told when the music folder has no "iTunes" folder (iTunesFolderFound
// false), or one that holds none of the library's files: the folders looked at, as files shows
// them, and what to do.
std::string noITunesLibraryText(fs::FileSystem& files, const std::vector<std::string>& lookedAt,
                                const std::string& musicFolder, bool iTunesFolderFound);
