/*
 * Moves a folder into the freedesktop Trash. trashFor picks the trash. An item on the same device
 * as dataHome_ goes to the home trash. Otherwise it goes to the volume's sticky, non-link
 * .Trash/<uid>, or else to a .Trash-<uid> owned by this user. moveToTrash then makes files/ and
 * info/ and claims a free name by creating its .trashinfo exclusively. Only after that does it
 * rename the item into files/, removing the record again when the rename fails, and it flushes the
 * folders it changed.
 */
#include "FreedesktopTrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "PosixFileSystem.h"

namespace {

// For example, "a" gives ".", "/a" gives "/", and "/a/b" gives "/a".
std::string parentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// With no slash, npos + 1 wraps to 0, so the whole string is returned.
std::string baseOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Makes every missing level, the new ones for this user only.
bool makeFolders(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // The recursion stops at "/". An existing path that is not a folder fails the whole chain.
  if (path != "/" && !makeFolders(parentOf(path))) return false;
  // EEXIST counts as success: another process may make the folder between the stat and the mkdir.
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

void syncFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FreedesktopTrash::FreedesktopTrash(std::string dataHome, Clock& clock, unsigned userId)
    : dataHome_(std::move(dataHome)), clock_(clock), userId_(userId) {}

// For example, "My File" becomes "My%20File", and the byte 0xC3 becomes "%C3".
std::string FreedesktopTrash::escapedPath(const std::string& path) {
  static const char* const digits = "0123456789ABCDEF";
  std::string out;
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += c;
    } else {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 15];
    }
  }
  return out;
}

std::string FreedesktopTrash::trashFor(const std::string& path, std::string& topdir,
                                       std::string& why) {
  struct stat item {}, home {};
  if (::lstat(path.c_str(), &item) != 0) {
    why = std::strerror(errno);
    return {};
  }
  if (!makeFolders(dataHome_) || ::stat(dataHome_.c_str(), &home) != 0) {
    why = "the folder " + dataHome_ + " for the Trash could not be made";
    return {};
  }
  topdir.clear();
  // On the home's device topdir stays empty, which moveToTrash reads as "keep the path absolute".
  if (home.st_dev == item.st_dev) return dataHome_ + "/Trash";

  // The top of the item's volume: the last folder up the path on the same device.
  topdir = parentOf(path);
  // Climbs while the parent is on the item's device; parentOf("/") is "/", which ends the loop.
  // For example, /media/usb/d/x on a mounted volume stops at /media/usb.
  for (;;) {
    const std::string up = parentOf(topdir);
    struct stat st {};
    if (up == topdir || ::stat(up.c_str(), &st) != 0 || st.st_dev != item.st_dev) break;
    topdir = up;
  }
  // top is empty at the root, so the paths become "/.Trash", not "//.Trash".
  const std::string top = topdir == "/" ? "" : topdir;
  const std::string uid = std::to_string(userId_);
  // A shared trash counts only when it is a real folder with the sticky bit.
  struct stat shared {};
  if (::lstat((top + "/.Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
      (shared.st_mode & S_ISVTX)) {
    const std::string mine = top + "/.Trash/" + uid;
    if (makeFolders(mine)) return mine;
  }
  const std::string own = top + "/.Trash-" + uid;
  struct stat st {};
  // The mkdir result is not checked; the lstat after it decides, and requires a folder owned by
  // userId_.
  if (::lstat(own.c_str(), &st) != 0) ::mkdir(own.c_str(), 0700);
  if (::lstat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == userId_) return own;
  why = "the drive of " + path + " has no Trash, and none could be made there";
  return {};
}

std::string FreedesktopTrash::moveToTrash(const std::string& folder) {
  const std::string path = PosixFileSystem::nativePath(folder);
  std::string topdir, why;
  const std::string trash = trashFor(path, topdir, why);
  if (trash.empty()) return why;
  const std::string files = trash + "/files", info = trash + "/info";
  if (!makeFolders(files) || !makeFolders(info))
    return "the Trash folder " + trash + " could not be made";

  // Where it came from: absolute in the home trash, relative to the volume's top in its own.
  std::string origin = path;
  // For example, with topdir /media/usb, /media/usb/d/x is recorded as "d/x". With topdir "/",
  // only the leading slash is dropped.
  if (!topdir.empty() && topdir != "/") origin = path.substr(topdir.size() + 1);
  else if (topdir == "/") origin = path.substr(1);
  const LocalTime t = clock_.now();
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  const std::string record =
      "[Trash Info]\nPath=" + escapedPath(origin) + "\nDeletionDate=" + date + "\n";

  // The info file is made first and exclusively: it claims the name in the trash.
  const std::string base = baseOf(path);
  // Tries the names "x", "x.2", "x.3" and so on, up to x.9999.
  for (int n = 1; n < 10000; ++n) {
    const std::string name = n == 1 ? base : base + "." + std::to_string(n);
    const std::string infoFile = info + "/" + name + ".trashinfo";
    const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::strerror(errno);
    }
    const bool written = ::write(fd, record.data(), record.size()) ==
                             static_cast<ssize_t>(record.size()) &&
                         ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    struct stat st {};
    // A name already used in files/ also rejects this one. Its record is removed, and the next
    // number is tried only when the write and the close worked.
    if (!written || !closed || ::lstat((files + "/" + name).c_str(), &st) == 0) {
      const int err = errno;
      ::unlink(infoFile.c_str());
      if (written && closed) continue;  // the name is taken among the files
      return std::strerror(err);
    }
    // The record is flushed before the move, so a moved item always has its record.
    syncFolder(info);
    // A failed rename, such as one across devices, leaves the item in place and takes back its
    // record.
    if (::rename(path.c_str(), (files + "/" + name).c_str()) != 0) {
      const int err = errno;
      ::unlink(infoFile.c_str());
      return std::strerror(err);
    }
    syncFolder(files);
    syncFolder(parentOf(path));
    return {};
  }
  return "the Trash holds too many items of that name";
}
