/*
 * Turns the system's known-folder paths into the program's 8-bit strings and builds paths under
 * them. Each getter answers empty when the system gives no path or its path cannot be converted
 * without loss, and the paths built on a folder are left out when that folder is empty.
 */
#include "Win32KnownFolders.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <cwchar>

#include "Win32Text.h"

namespace {

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR wide = nullptr;
  std::string path;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &wide)) && wide) {
    bool lossless = true;
    path = ansiFromWide(wide, static_cast<int>(std::wcslen(wide)), &lossless);
    // A path that the code page cannot spell is dropped rather than kept in a mangled form.
    if (!lossless) path.clear();
  }
  // The buffer is freed on every path, including failure, where it may still be null.
  CoTaskMemFree(wide);
  return path;
}

}  // namespace

std::string Win32KnownFolders::music() { return knownFolder(FOLDERID_Music); }

std::string Win32KnownFolders::desktop() { return knownFolder(FOLDERID_Desktop); }

std::string Win32KnownFolders::roamingAppData() { return knownFolder(FOLDERID_RoamingAppData); }

std::string Win32KnownFolders::localAppData() { return knownFolder(FOLDERID_LocalAppData); }

std::string Win32KnownFolders::appPackages() {
  const std::string local = localAppData();
  return local.empty() ? std::string() : local + "\\Packages";
}

std::vector<std::string> Win32KnownFolders::iTunesPreferenceFiles() {
  std::vector<std::string> files;
  // The Store edition's file is listed first, so callers that take the first existing file prefer
  // it.
  if (const std::string packages = appPackages(); !packages.empty())
    files.push_back(packages +
                    "\\AppleInc.iTunes_nzyj5cx40ttqa\\LocalCache\\Roaming\\Apple "
                    "Computer\\iTunes\\iTunesPrefs.xml");
  if (const std::string roaming = roamingAppData(); !roaming.empty())
    files.push_back(roaming + "\\Apple Computer\\iTunes\\iTunesPrefs.xml");
  return files;
}
