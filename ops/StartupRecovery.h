#pragma once

#include <string>

#include "LibrarySwitch.h"
#include "files/FileSystem.h"
#include "registry/RegistryBackend.h"

// At start-up, before anything reads the folders: finishes a switch that was interrupted and
// removes leftover temporaries, an export's cut short among them. Stores the active library
// through an accessor of its own, so the shared one keeps its open key. A rename that was cut
// short has follow finish following it. Raises SwitchFailure when the folders cannot be put in
// order.
void recoverInterruptedSwitch(const std::string& musicFolder, fs::FileSystem& files,
                              reg::Backend& registry, const FollowRename& follow = {});
