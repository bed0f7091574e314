#pragma once

#include <string>

#include "files/Trash.h"

// The Recycle Bin, through the shell's delete with undo allowed (SHFileOperationW with
// FOF_ALLOWUNDO). Drives that have no Recycle Bin (network and removable drives, or a drive
// whose bin the shell cannot find) are refused before anything is asked of the shell, since its
// delete would then destroy the folder; FOF_WANTNUKEWARNING makes the shell ask the user
// should it still come to that.
class Win32Trash : public Trash {
public:
  std::string name() const override { return "Recycle Bin"; }
  std::string moveToTrash(const std::string& folder) override;
};
