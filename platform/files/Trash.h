#pragma once

#include <string>

// The system's wastebasket: the Recycle Bin on Windows, the freedesktop Trash on Linux. What
// goes there can be restored by the user; nothing is ever deleted outright through it.
class Trash {
public:
  virtual ~Trash() = default;
  // What the user calls it, as in "goes to the Recycle Bin": "Recycle Bin", "Trash".
  virtual std::string name() const = 0;
  // Moves a folder, with everything in it, into the wastebasket. Answers why it could not, in
  // words for the user (the system's own reason among them); empty once it is there. When
  // there is no wastebasket for the folder's drive, or the move fails, the folder stays where
  // it is.
  virtual std::string moveToTrash(const std::string& folder) = 0;
};
