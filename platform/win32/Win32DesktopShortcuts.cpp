/*
 * Makes and reads desktop shortcuts that start the program. make fills an IShellLinkW with the
 * program's path, the joined arguments, the program's folder, the comment and an icon, then saves
 * it through IPersistFile. argumentsOf loads a .lnk the same way and gives back its arguments only
 * when its target is the program. Each call sets up COM for itself through ComForCall, and an icon
 * path comes from the registry through iTunesProgram.
 */
#include "Win32DesktopShortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <utility>

#include "shell/WindowsCommandLine.h"
#include "Win32Text.h"

namespace {

// Read under each root by iTunesProgram, whose default value names the executable.
const char* const kAppPath = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\iTunes.exe";

// The system's text for the HRESULT, or one with its number when the system has none.
fs::Result failed(HRESULT result) {
  const std::string text = systemText(static_cast<DWORD>(result));
  return {fs::Error::Other, text.empty() ? "the shell answered " + std::to_string(result) : text};
}

// COM for the calls of one shortcut, on a thread that may already have it in another model.
class ComForCall {
public:
  // When the thread is already in another apartment model this fails and result_ records it, so
  // the destructor does not uninitialize what it did not initialize; S_FALSE still counts as
  // success and is balanced.
  ComForCall() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComForCall() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

private:
  HRESULT result_;
};

}  // namespace

Win32DesktopShortcuts::Win32DesktopShortcuts(std::string program, std::string desktop)
    : program_(std::move(program)), desktop_(std::move(desktop)) {}

// The current user's registration wins; a value that is missing, names a folder or names no file
// moves on to the next root.
std::string Win32DesktopShortcuts::iTunesProgram() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    char path[MAX_PATH * 2] = {};
    DWORD size = sizeof path;
    // RRF_RT_REG_SZ alone: a REG_EXPAND_SZ value is expanded and taken as REG_SZ, while asking
    // for REG_EXPAND_SZ without RRF_NOEXPAND is refused as an invalid parameter.
    if (RegGetValueA(root, kAppPath, nullptr, RRF_RT_REG_SZ, nullptr, path, &size) != ERROR_SUCCESS)
      continue;
    std::string program = path;
    // The value may be quoted, as a command line's program is.
    if (program.size() >= 2 && program.front() == '"' && program.back() == '"')
      program = program.substr(1, program.size() - 2);
    const DWORD attributes = GetFileAttributesA(program.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      return program;
  }
  return {};
}

fs::Result Win32DesktopShortcuts::make(const std::string& path, const Shortcut& shortcut) {
  ComForCall com;
  IShellLinkW* link = nullptr;
  HRESULT r = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link));
  if (FAILED(r)) return failed(r);
  const std::string icon = iTunesProgram();
  // The working folder is everything before the last backslash; a path without one gives an empty
  // folder.
  const std::size_t slash = program_.rfind('\\');
  const std::string folder = slash == std::string::npos ? std::string() : program_.substr(0, slash);
  // Each step runs only while the ones before succeeded, so r carries the first failure into
  // failed.
  r = link->SetPath(wideFromAnsi(program_).c_str());
  if (SUCCEEDED(r))
    r = link->SetArguments(wideFromAnsi(WindowsCommandLine::join(shortcut.arguments)).c_str());
  if (SUCCEEDED(r)) r = link->SetWorkingDirectory(wideFromAnsi(folder).c_str());
  if (SUCCEEDED(r)) r = link->SetDescription(wideFromAnsi(shortcut.comment).c_str());
  // Icon index 0 is the first icon in that file.
  if (SUCCEEDED(r)) r = link->SetIconLocation(wideFromAnsi(icon.empty() ? program_ : icon).c_str(), 0);
  IPersistFile* file = nullptr;
  if (SUCCEEDED(r))
    r = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(r)) {
    r = file->Save(wideFromAnsi(path).c_str(), TRUE);
    file->Release();
  }
  link->Release();
  return SUCCEEDED(r) ? fs::Result::success() : failed(r);
}

std::optional<std::vector<std::string>> Win32DesktopShortcuts::argumentsOf(const std::string& path) {
  ComForCall com;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return std::nullopt;
  IPersistFile* file = nullptr;
  bool loaded = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
  if (loaded) {
    loaded = SUCCEEDED(file->Load(wideFromAnsi(path).c_str(), STGM_READ));
    file->Release();
  }
  // A shortcut's arguments are at most INFOTIPSIZE characters; its target a path.
  std::vector<wchar_t> target(32768), arguments(32768);
  // GetPath must answer exactly S_OK: S_FALSE, a shortcut with no file path, counts as unreadable.
  loaded = loaded &&
           link->GetPath(target.data(), static_cast<int>(target.size()), nullptr, SLGP_RAWPATH) ==
               S_OK &&
           SUCCEEDED(link->GetArguments(arguments.data(), static_cast<int>(arguments.size())));
  link->Release();
  if (!loaded) return std::nullopt;
  const std::wstring program = wideFromAnsi(program_);
  // TRUE ignores case; -1 takes both strings up to their terminating zero.
  if (CompareStringOrdinal(target.data(), -1, program.c_str(), -1, TRUE) != CSTR_EQUAL)
    return std::nullopt;
  // Arguments that the ANSI code page cannot hold give nothing rather than altered words.
  bool lossless = false;
  const std::string line = ansiFromWide(arguments.data(), static_cast<int>(wcslen(arguments.data())),
                                        &lossless);
  if (!lossless) return std::nullopt;
  // split takes a whole command line: a stand-in for the program's name goes first.
  std::vector<std::string> words = WindowsCommandLine::split("p " + line);
  words.erase(words.begin());
  return words;
}
