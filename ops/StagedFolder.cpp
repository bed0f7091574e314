/*
 * Builds a folder so it appears whole or not at all: make creates a staging folder, fill copies
 * each listed file into it with progress shown, then make flushes it and renames it onto the
 * target. Any failure or cancel goes through rollBack, which removes what was made, newest first,
 * and then the folder. clear empties a staging folder left by an earlier run the same way.
 * failureReason turns an fs::Result into a clause for these messages.
 */
#include "StagedFolder.h"

#include <algorithm>

#include "Locations.h"
#include "ProgressSession.h"
#include "Quoted.h"

std::string failureReason(const fs::Result& result) {
  std::string reason = result.reason;
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  if (!reason.empty()) return reason;
  // Reached only when the system gave no words; Other falls through to the generic clause below.
  switch (result.error) {
    case fs::Error::None:
      return "no error";
    case fs::Error::NotFound:
      return "it, or a folder on its way, does not exist";
    case fs::Error::IsDirectory:
      return "a folder is in the way";
    case fs::Error::Exists:
      return "it already exists";
    case fs::Error::AccessDenied:
      return "access is denied";
    case fs::Error::NoSpace:
      return "the disk is full";
    case fs::Error::Cancelled:
      return "the copy was cancelled";
    case fs::Error::Other:
      break;
  }
  return "the system refused";
}

StagedFolder::StagedFolder(fs::FileSystem& files, ProgressDisplay* progress)
    : files_(files), progress_(progress) {}

StagedFolder::Result StagedFolder::make(const std::string& staging, const std::string& target,
                                        const std::vector<File>& files, const Words& words) {
  // Built once, so every failure of make opens with the same sentence naming the target.
  const std::string madeWhy = words.folder + " " + quoted(files_.shownPath(target)) +
                              " could not be made: ";
  // A staging folder left by an earlier run is emptied and removed first, so createDirectory does
  // not meet an existing folder.
  if (files_.exists(staging)) clear(staging);
  if (fs::Result made = files_.createDirectory(staging); !made) {
    // Made all the same and then failed (to be flushed, say): it goes again.
    if (files_.exists(staging)) clear(staging);
    return {Outcome::Failed, madeWhy + failureReason(made) + "."};
  }
  // fill has already rolled back on Failed or Cancelled, so its result is passed on as it is.
  if (Result filled = fill(staging, files, words); filled.outcome != Outcome::Made) return filled;
  // The copies' names reach the disk before the folder takes its own.
  fs::Result moved = files_.flushFolder(staging);
  if (moved) {
    moved = files_.renameFolder(staging, target);
    // A rename that was done and then failed (to flush, say) has made the folder all the same.
    if (!moved && !files_.exists(staging) && files_.isDirectory(target)) moved = {};
  }
  // A failed flush or rename leaves the copies in staging; they are cleared, and anything that
  // could not be removed is added to the message.
  if (!moved) {
    std::string why = madeWhy + failureReason(moved) + ".";
    if (std::string left = clear(staging); !left.empty()) why += " " + left;
    return {Outcome::Failed, why};
  }
  return {};
}

StagedFolder::Result StagedFolder::fill(const std::string& staging, const std::vector<File>& files,
                                        const Words& words) {
  std::uint64_t total = 0;
  // Source sizes are summed first, so progress counts bytes of the whole set and not of each file.
  for (const File& file : files) total += files_.fileSize(file.source);
  ProgressSession shown(progress_, words.progress, total);

  std::uint64_t done = 0;
  std::vector<std::string> copied;
  for (const File& file : files) {
    const std::string target = Locations::inFolder(staging, file.name);
    std::uint64_t doneOfFile = 0;
    // bytes is this file's count so far; adding done gives the overall figure, e.g. 300 bytes of
    // earlier files plus 50 shows 350. shown.update's answer is handed back to copyToNew.
    const fs::Result result = files_.copyToNew(file.source, target, [&](std::uint64_t bytes) {
      doneOfFile = bytes;
      return shown.update(file.name, done + bytes);
    });
    done += doneOfFile;
    if (result) {
      copied.push_back(target);
      continue;
    }
    // A cancelled copy may have left part of its target, so the target is listed for removal too.
    if (result.error == fs::Error::Cancelled) {
      copied.push_back(target);
      return {Outcome::Cancelled, rollBack(staging, copied)};
    }
    // A listed file that has gone since it was listed, or a listed sub-folder, is passed over.
    const bool sourceIsNoFile = files_.kindOf(file.source) != fs::EntryKind::File;
    if ((result.error == fs::Error::NotFound || result.error == fs::Error::IsDirectory) &&
        sourceIsNoFile)
      continue;

    copied.push_back(target);  // a failed copy may have left part of its target behind
    std::string why = "Could not copy " + quoted(file.name) + " into " + words.copyInto + ": " +
                      failureReason(result) + ". " + words.notDone;
    if (std::string left = rollBack(staging, copied); !left.empty()) why += " " + left;
    return {Outcome::Failed, why};
  }
  return {};
}

std::string StagedFolder::clear(const std::string& folder) {
  std::vector<std::string> found;
  // Only files are collected; subfolders stay, and removeDirectory in rollBack then meets the
  // folder as it is.
  for (const fs::DirEntry& e : files_.findEntries(Locations::searchPath(folder)))
    if (!e.isDirectory) found.push_back(Locations::inFolder(folder, e.name));
  return rollBack(folder, found);
}

std::string StagedFolder::rollBack(const std::string& folder,
                                   const std::vector<std::string>& made) {
  // Everything is tried, so that as little as possible stays behind; the first trouble is told.
  std::string trouble;
  // Newest first; NotFound counts as removed, since a listed target may never have been written.
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    const fs::Result removed = files_.removeFile(*it);
    if (!removed && removed.error != fs::Error::NotFound && trouble.empty())
      trouble = "The file " + quoted(files_.shownPath(*it)) +
                " could not be removed again: " + failureReason(removed) + ".";
  }
  if (const fs::Result removed = files_.removeDirectory(folder); !removed && trouble.empty())
    trouble = "The folder " + quoted(files_.shownPath(folder)) +
              " could not be removed again: " + failureReason(removed) + ".";
  return trouble;
}
