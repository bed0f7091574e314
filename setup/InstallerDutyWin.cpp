// The part of the installer's duty that needs Molvane's own code, run by Molvane Setup
// (installer/Molvane.nsi) so that the installer and the program always agree on it:
//   molvane-setup libraries   makes the libraries root and the first library, "Lib 1", in the
//                             music folder that Molvane itself uses, for the user who runs it
//   molvane-setup music-folder  prints the music folder that Molvane uses, for the user who
//                             runs it
//   molvane-setup running     exit code 0 when Molvane.exe runs, 1 when it does not
//   molvane-setup target DIR  whether Molvane can be installed in DIR: exit code 0 when it can,
//                             3 when DIR is not a full folder path, 4 when it cannot be written
//                             (the folders and the file it tries with are removed again)
//   molvane-setup start PROGRAM  starts the program as the user who is signed in, with the
//                             desktop's own rights, even when run elevated: the desktop's shell
//                             starts it, or, where there is none, this tool itself when its own
//                             rights are no more than the user's. Exit code 0 when it was
//                             started, 1 when it could not be started without elevation
//   molvane-setup --version   prints the version
// A failure is printed and ends with exit code 1 (nothing it made is left behind); a wrong
// command line ends with 2.
#include <windows.h>
#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shobjidl.h>
#include <wtsapi32.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Locations.h"
#include "MolvaneVersion.h"
#include "MusicFolderChoice.h"
#include "TRegistry.h"
#include "win32/Win32FileSystem.h"
#include "win32/Win32KnownFolders.h"
#include "win32/Win32ProcessProbe.h"
#include "win32/Win32Registry.h"
#include "win32/Win32Text.h"

namespace {

const char* const kFirstLibrary = "Lib 1";
const char* const kProgram = "Molvane.exe";

// The music folder as Molvane decides it, from the folder built from "HOMEDRIVE" and
// "HOMEPATH" the way its start-up builds it, and the Music folder that Windows names.
std::string musicFolder(reg::Backend& registry, fs::FileSystem& files) {
  TRegistry reg(registry);
  reg.SetRootKey(reg::kCurrentUser);
  reg.OpenKey(Locations::kVolatileEnvironment);
  const std::string drive = reg.ReadString("HOMEDRIVE");
  const std::string path = reg.ReadString("HOMEPATH");
  return chooseMusicFolder({Locations::musicFolder(drive, path), Win32KnownFolders::music()},
                           files)
      .folder;
}

// Makes the folder and every missing folder above it. On failure removes what it made and
// answers the system's reason.
std::string makeFolders(fs::FileSystem& files, const std::string& folder) {
  std::vector<std::string> missing;
  for (std::string at = folder; !at.empty() && !files.exists(at); at = Locations::folderOf(at))
    missing.push_back(at);
  // missing runs from the folder itself up to the highest missing one: make them top down.
  for (std::size_t i = missing.size(); i-- > 0;) {
    const fs::Result made = files.createDirectory(missing[i]);
    if (!made) {
      for (std::size_t j = i + 1; j < missing.size(); ++j) files.removeDirectory(missing[j]);
      return "cannot make the folder \"" + missing[i] + "\": " + made.reason;
    }
  }
  if (!files.isDirectory(folder)) return "\"" + folder + "\" is not a folder";
  return {};
}

// The system's words for an error code, in the system code page.
std::string systemMessage(DWORD code) {
  const std::string text = systemText(code);
  return text.empty() ? "error " + std::to_string(code) : text;
}

std::string narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 1, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// Why the text is not a full folder path: a drive letter, ":\" and a folder, or a network path
// "\\server\share"; and no character that Windows does not allow in a name. Empty when it is.
std::string notAFolderPath(const std::wstring& folder) {
  const std::string example = " (a full path such as C:\\Program Files\\Zarnet\\Molvane)";
  std::size_t namesFrom = 0;
  if (folder.size() > 2 && folder[0] == L'\\' && folder[1] == L'\\') {
    const std::size_t share = folder.find(L'\\', 2);
    if (share == std::wstring::npos || share == 2 || share + 1 >= folder.size())
      return "this is not a complete network path" + example;
    namesFrom = 2;
  } else {
    const wchar_t drive = folder.empty() ? 0 : folder[0];
    const bool letter = (drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z');
    if (!letter || folder.size() < 3 || folder[1] != L':' || folder[2] != L'\\')
      return "this is not a full folder path" + example;
    if (folder.find_first_not_of(L'\\', 3) == std::wstring::npos)
      return "this is the top of a drive, not a folder" + example;
    namesFrom = 3;
  }
  for (std::size_t i = namesFrom; i < folder.size(); ++i) {
    const wchar_t c = folder[i];
    if (c < 32 || std::wstring(L"<>:\"|?*/").find(c) != std::wstring::npos)
      return "a folder name cannot hold the character " +
             (c < 32 ? std::string("of code ") + std::to_string(c) : "\"" + narrow(std::wstring(1, c)) + "\"");
  }
  return {};
}

// Why nothing can be written in the folder; empty when a file could be made in it. The folders
// made on the way and the file are removed again.
std::string notWritable(std::wstring folder) {
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  std::vector<std::wstring> missing;
  std::wstring at = folder;
  while (true) {
    const DWORD attributes = GetFileAttributesW(at.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "\"" + narrow(at) + "\" is a file, not a folder";
      break;
    }
    // A missing drive root or network share cannot be made: nothing above it to make it in. A
    // missing folder right below a drive's root (C:\Mv) is made in that root.
    const std::size_t cut = at.find_last_of(L'\\');
    const bool driveRoot = at.size() == 3 && at[1] == L':';
    const bool shareRoot = at[0] == L'\\' && cut != std::wstring::npos && at.find(L'\\', 2) == cut;
    if (driveRoot || shareRoot || cut == std::wstring::npos || cut < 2)
      return "\"" + narrow(at) + "\" cannot be reached: " + systemMessage(GetLastError());
    missing.push_back(at);
    at.erase(cut);
    if (at.size() == 2 && at[1] == L':') at += L'\\';  // the drive's root
  }
  std::string why;
  std::size_t made = 0;
  for (std::size_t i = missing.size(); i-- > 0;) {
    if (!CreateDirectoryW(missing[i].c_str(), nullptr)) {
      why = "cannot make the folder \"" + narrow(missing[i]) + "\": " + systemMessage(GetLastError());
      break;
    }
    ++made;
  }
  if (why.empty()) {
    const std::wstring probe = folder + L"\\.molvane-setup-probe";
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      why = "cannot write in it: " + systemMessage(GetLastError());
    else
      CloseHandle(file);
  }
  // Made top down, removed bottom up.
  for (std::size_t i = missing.size() - made; i < missing.size(); ++i)
    RemoveDirectoryW(missing[i].c_str());
  return why;
}

int checkTarget(const std::wstring& folder) {
  std::string why = notAFolderPath(folder);
  if (!why.empty()) {
    std::printf("%s.\n", why.c_str());
    return 3;
  }
  why = notWritable(folder);
  if (!why.empty()) {
    std::printf("%s.\n", why.c_str());
    return 4;
  }
  return 0;
}

int makeLibraries() {
  Win32Registry registry;
  Win32FileSystem files;
  std::string music;
  try {
    music = musicFolder(registry, files);
  } catch (const std::exception& e) {
    std::printf("Cannot tell where your music folder is: %s\n", e.what());
    return 1;
  }
  const std::string library = Locations::libraryFolder(music, kFirstLibrary);
  const std::string why = makeFolders(files, library);
  if (!why.empty()) {
    std::printf("Molvane's libraries folder: %s\n", why.c_str());
    return 1;
  }
  std::printf("%s\n", library.c_str());
  return 0;
}

int printMusicFolder() {
  Win32Registry registry;
  Win32FileSystem files;
  try {
    std::printf("%s\n", musicFolder(registry, files).c_str());
  } catch (const std::exception& e) {
    // Only the folder goes to the output, for a script to take.
    std::fprintf(stderr, "Cannot tell where your music folder is: %s\n", e.what());
    return 1;
  }
  return 0;
}

// Whether this process runs with an administrator's full token (the installer's).
bool elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return true;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool known = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  CloseHandle(token);
  return !known || elevation.TokenIsElevated != 0;
}

// Whether this process runs under Wine, which gives every program of the user the same
// administrator's token and keeps no rights apart from those of the system's own user: there,
// the user's own programs have the rights this one has.
bool underWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::wstring lowered(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// One piece of the signed-in session's identity, empty when the system does not tell it.
std::wstring sessionText(WTS_INFO_CLASS which) {
  LPWSTR text = nullptr;
  DWORD bytes = 0;
  if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, which, &text,
                                   &bytes))
    return {};
  std::wstring out = text ? text : L"";
  WTSFreeMemory(text);
  return out;
}

// Whether this process runs as the user signed in to its session, not as an administrator whose
// name and password were typed in for the installer.
bool runsAsTheSessionsUser() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  std::vector<BYTE> buffer(512);
  DWORD size = 0;
  const bool known = GetTokenInformation(token, TokenUser, buffer.data(),
                                         static_cast<DWORD>(buffer.size()), &size);
  CloseHandle(token);
  if (!known) return false;
  wchar_t name[256], domain[256];
  DWORD nameLength = 256, domainLength = 256;
  SID_NAME_USE use;
  if (!LookupAccountSidW(nullptr, reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, name,
                         &nameLength, domain, &domainLength, &use))
    return false;
  const std::wstring sessionUser = sessionText(WTSUserName);
  const std::wstring sessionDomain = sessionText(WTSDomainName);
  return !sessionUser.empty() && lowered(sessionUser) == lowered(name) &&
         (sessionDomain.empty() || lowered(sessionDomain) == lowered(domain));
}

// Whether a program started by this process directly gets no more rights than the signed-in
// user's own programs have: this process is not elevated; or it runs as that user where the
// user's programs all run with the full token (User Account Control off, or Wine).
bool noMoreThanTheUsersRights() {
  if (!elevated()) return true;
  if (!runsAsTheSessionsUser()) return false;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeFull;
  DWORD size = 0;
  const bool known = GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size);
  CloseHandle(token);
  return known && (type == TokenElevationTypeDefault || underWine());
}

// Releases a COM interface when it goes out of scope.
template <class T>
struct Com {
  T* p = nullptr;
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p) p->Release();
  }
  void** out() { return reinterpret_cast<void**>(&p); }
};

// Asks the desktop's shell (Explorer, which runs with the signed-in user's own rights) to open
// the program, so that it does not inherit an elevated installer's rights. The way in is the
// desktop's folder view, found through the shell's window list.
bool openThroughTheDesktop(const std::wstring& program, const std::wstring& folder) {
  const CLSID shellWindowsClass = {0x9ba05972, 0xf6a8, 0x11cf, {0xa4, 0x42, 0x00, 0xa0, 0xc9, 0x0a, 0x8f, 0x39}};
  const GUID topLevelBrowser = {0x4c96be40, 0x915c, 0x11cf, {0x99, 0xd3, 0x00, 0xaa, 0x00, 0x4a, 0xe8, 0x37}};
  Com<IShellWindows> windows;
  if (FAILED(CoCreateInstance(shellWindowsClass, nullptr, CLSCTX_LOCAL_SERVER, __uuidof(IShellWindows),
                              windows.out())))
    return false;
  VARIANT desktop, empty;
  VariantInit(&desktop);
  VariantInit(&empty);
  desktop.vt = VT_I4;
  desktop.lVal = 0;  // CSIDL_DESKTOP
  long window = 0;
  Com<IDispatch> found;
  if (windows.p->FindWindowSW(&desktop, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                              reinterpret_cast<IDispatch**>(found.out())) != S_OK ||
      !found.p)
    return false;
  Com<IServiceProvider> services;
  Com<IShellBrowser> browser;
  Com<IShellView> view;
  Com<IDispatch> background;
  Com<IShellFolderViewDual> folderView;
  Com<IDispatch> application;
  Com<IShellDispatch2> shell;
  if (FAILED(found.p->QueryInterface(__uuidof(IServiceProvider), services.out())) ||
      FAILED(services.p->QueryService(topLevelBrowser, __uuidof(IShellBrowser), browser.out())) ||
      FAILED(browser.p->QueryActiveShellView(&view.p)) ||
      FAILED(view.p->GetItemObject(SVGIO_BACKGROUND, __uuidof(IDispatch), background.out())) ||
      FAILED(background.p->QueryInterface(__uuidof(IShellFolderViewDual), folderView.out())) ||
      FAILED(folderView.p->get_Application(&application.p)) ||
      FAILED(application.p->QueryInterface(__uuidof(IShellDispatch2), shell.out())))
    return false;
  BSTR file = SysAllocString(program.c_str());
  VARIANT arguments, directory, verb, show;
  VariantInit(&arguments);
  VariantInit(&directory);
  VariantInit(&verb);
  VariantInit(&show);
  directory.vt = VT_BSTR;
  directory.bstrVal = SysAllocString(folder.c_str());
  verb.vt = VT_BSTR;
  verb.bstrVal = SysAllocString(L"open");
  show.vt = VT_I4;
  show.lVal = SW_SHOWNORMAL;
  const HRESULT opened = shell.p->ShellExecute(file, arguments, directory, verb, show);
  SysFreeString(file);
  VariantClear(&directory);
  VariantClear(&verb);
  return SUCCEEDED(opened);
}

// Starts the program with a copy of the rights of the desktop shell's process, the signed-in
// user's own: the way left when the shell offers no folder view to ask.
bool startAsTheShellsUser(const std::wstring& program, const std::wstring& folder) {
  DWORD shellProcess = 0;
  const HWND shellWindow = GetShellWindow();
  if (!shellWindow || !GetWindowThreadProcessId(shellWindow, &shellProcess) || !shellProcess)
    return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellProcess);
  if (!process) return false;
  HANDLE shellToken = nullptr, token = nullptr;
  bool started = false;
  if (OpenProcessToken(process, TOKEN_DUPLICATE, &shellToken) &&
      DuplicateTokenEx(shellToken, TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY |
                                       TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID,
                       nullptr, SecurityImpersonation, TokenPrimary, &token)) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started_{};
    std::wstring commandLine = L"\"" + program + L"\"";
    if (CreateProcessWithTokenW(token, 0, program.c_str(), commandLine.data(), 0, nullptr,
                                folder.empty() ? nullptr : folder.c_str(), &startup, &started_)) {
      CloseHandle(started_.hThread);
      CloseHandle(started_.hProcess);
      started = true;
    }
  }
  if (token) CloseHandle(token);
  if (shellToken) CloseHandle(shellToken);
  CloseHandle(process);
  return started;
}

int startProgram(const std::wstring& program) {
  std::wstring folder = program;
  const std::size_t cut = folder.find_last_of(L'\\');
  folder = cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut);
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  bool started = openThroughTheDesktop(program, folder);
  if (com) CoUninitialize();
  if (!started) started = startAsTheShellsUser(program, folder);
  // Without a desktop shell to ask, the program may be started directly only when that gives it
  // no more than the user's own rights.
  if (!started && noMoreThanTheUsersRights())
    started = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", program.c_str(), nullptr,
                                                      folder.c_str(), SW_SHOWNORMAL)) > 32;
  if (!started) {
    std::printf("Molvane could not be started with your own rights; start it from the Start menu.\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main() {
  // The folder may hold any character, so the command line is read as the system keeps it.
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring command = argv && argc >= 2 ? argv[1] : L"";
  if (command == L"libraries" && argc == 2) return makeLibraries();
  if (command == L"music-folder" && argc == 2) return printMusicFolder();
  if (command == L"running" && argc == 2) {
    Win32ProcessProbe processes;
    return processes.isRunning(kProgram) ? 0 : 1;
  }
  if (command == L"target" && argc == 3) return checkTarget(argv[2]);
  if (command == L"start" && argc == 3) return startProgram(argv[2]);
  if (command == L"--version" && argc == 2) {
    std::printf("molvane-setup %s\n", MOLVANE_VERSION);
    return 0;
  }
  std::fprintf(stderr, "usage: molvane-setup libraries | music-folder | running | target <folder>"
                       " | start <program> | --version\n");
  return 2;
}
