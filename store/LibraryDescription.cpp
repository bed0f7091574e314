/*
 * Builds a library slot's one-line summary from the header, size and modification time of the
 * folder's first library file.
 */
#include "LibraryDescription.h"

#include <optional>

#include "LibraryFiles.h"
#include "LibraryHeader.h"
#include "Locations.h"
#include "controls/ByteCounts.h"

std::string libraryDescription(fs::FileSystem& files, const std::string& folder,
                               const std::function<std::string(const LocalTime&)>& shownTime) {
  const std::string file = Locations::inFolder(folder, LibraryFiles[0]);
  // Anything but a regular file, a missing one included, reads as no library.
  if (files.kindOf(file) != fs::EntryKind::File) return "empty library";
  const LibraryHeader header = LibraryHeader::read(files, file);
  if (!header.whole) return "damaged: " + header.damage;
  std::string text = "iTunes " + header.version + " library, " + readableSize(header.size);
  // The time is left out when the system gives none.
  if (const std::optional<LocalTime> saved = files.modifiedTime(file))
    text += ", saved " + shownTime(*saved);
  return text;
}
