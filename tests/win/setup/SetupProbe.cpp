// Looks at what Molvane Setup leaves, with the calls Windows itself answers from, for the
// installer's tests (scripts/test-windows-setup):
//   molvane_setup_probe key-security   the settings key's access list, one entry a line:
//                                      "allow|deny <SID> <mask in hex>"
//   molvane_setup_probe resources FILE the version block and the icons of a program: the fixed
//                                      versions, the texts, and each icon image's size, depth
//                                      and a hash of its bytes
//   molvane_setup_probe as-user        as a user who is not an administrator (this process's
//                                      token with the Administrators group for deny only):
//                                      opens the settings key with full access, then with the
//                                      rights to read and set values, and writes "Copy Content"
//                                      back unchanged; one line each, "<what>: ok|error <code>"
//   molvane_setup_probe shortcut FILE  what a shortcut (.lnk) says, as the shell reads it
//                                      (IShellLinkW): "target:", "arguments:", "folder:",
//                                      "icon:" lines
//   molvane_setup_probe open FILE      opens a file through the shell as a double-click does
//                                      (ShellExecuteEx), waits for the program it starts and
//                                      ends with that program's exit code (101: the shell
//                                      gave no process to wait for)
// Exit code 0 when it could look, 1 when it could not (and says why).
#include <windows.h>
#include <objbase.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Opens the settings key with READ_CONTROL only, the one right needed to read its security
// descriptor, and in the 64-bit registry view, so a 32-bit build reads the same key as a 64-bit
// one; an open failure prints the status and gives exit code 1.
int keySecurity() {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Zarnet\\Molvane", 0,
                                 READ_CONTROL | KEY_WOW64_64KEY, &key);
  if (status != ERROR_SUCCESS) {
    std::printf("cannot open the settings key: error %ld\n", static_cast<long>(status));
    return 1;
  }
  DWORD size = 0;
  // Called first with no buffer only to learn the descriptor's length in size; its status is not
  // checked, because the second call reports any real failure.
  RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
  // At least one byte, so data() points at storage even if size stayed zero; the second call then
  // fails and that error is printed.
  std::vector<std::uint8_t> buffer(size ? size : 1);
  status = RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, buffer.data(), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    std::printf("RegGetKeySecurity failed: error %ld\n", static_cast<long>(status));
    return 1;
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(buffer.data(), &present, &dacl, &defaulted)) {
    std::printf("no access list: error %lu\n", GetLastError());
    return 1;
  }
  // GetSecurityDescriptorDacl reports two cases here: no DACL at all (present false), or a null
  // DACL (present true, dacl null); both grant every caller full access.
  if (!present || !dacl) {
    std::printf("no access list: everyone has full access\n");
    return 0;
  }
  // Walks entries 0 to AceCount-1 in the list's own order; an entry GetAce cannot return is
  // skipped without a line, so there may be fewer lines than entries.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    const char* kind = header->AceType == ACCESS_ALLOWED_ACE_TYPE  ? "allow"
                       : header->AceType == ACCESS_DENIED_ACE_TYPE ? "deny"
                                                                   : "other";
    // Allowed and denied entries share one layout: header, mask, SID.
    const auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // ConvertSidToStringSidA allocates the string, which LocalFree releases below; when the
    // conversion fails sid stays null and "?" is printed instead.
    char* sid = nullptr;
    ConvertSidToStringSidA(const_cast<DWORD*>(&entry->SidStart), &sid);
    // One line per entry, shaped like "allow S-1-5-18 0x20019": kind, SID string, access mask in
    // hex.
    std::printf("%s %s 0x%lx\n", kind, sid ? sid : "?", static_cast<unsigned long>(entry->Mask));
    LocalFree(sid);
  }
  return 0;
}

// The same bytes always give the same 64-bit value, so tests can compare icon images across builds
// without printing them; a size of 0 returns the starting value.
std::uint64_t hashOf(const void* data, DWORD size) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (DWORD i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

#pragma pack(push, 2)
// One entry of an icon group resource, packed to 2 so each entry takes 14 bytes as in the
// resource; with default alignment it would pad to 16 and the entries after the first would be
// misread. A width or height byte of 0 means 256; id names the icon image resource.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

// Keeps only the first name it is given and returns FALSE to stop the enumeration there; a numeric
// id becomes "#<id>", so id 1 gives "#1".
BOOL CALLBACK firstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
  auto* out = reinterpret_cast<std::wstring*>(found);
  *out = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name;
  return FALSE;
}

int resources(const wchar_t* file) {
  DWORD ignored = 0;
  // Zero means the file has no version resource or could not be read; nothing else is printed in
  // that case.
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  if (size == 0) {
    std::printf("no version block\n");
    return 1;
  }
  std::vector<std::uint8_t> block(size);
  GetFileVersionInfoW(file, 0, size, block.data());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root path gives the fixed block; each DWORD holds two parts, high word first, so MS
  // 0x00020003 with LS 0x00040005 prints 2.3.4.5.
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    std::printf("fixed file version %u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
                LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                LOWORD(fixed->dwFileVersionLS));
    std::printf("fixed product version %u.%u.%u.%u\n", HIWORD(fixed->dwProductVersionMS),
                LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                LOWORD(fixed->dwProductVersionLS));
  }
  WORD* translation = nullptr;
  // length of at least 4 bytes ensures one language and code page pair of two WORDs; only the
  // first pair is used.
  if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                     reinterpret_cast<void**>(&translation), &length) &&
      length >= 4) {
    wchar_t prefix[64];
    // Builds the string table's path from that pair, for example 0x0409 and 0x04b0 give
    // "\StringFileInfo\040904b0\".
    swprintf(prefix, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
    for (const wchar_t* name : {L"CompanyName", L"ProductName", L"ProductVersion", L"FileVersion",
                                L"FileDescription"}) {
      wchar_t* value = nullptr;
      const std::wstring path = std::wstring(prefix) + name;
      // A name missing from the table prints no line at all.
      if (VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
        std::printf("%ls: %ls\n", name, value ? value : L"");
    }
  }

  // Loaded as a data file, so none of the program's code runs and only its resources are read;
  // FreeLibrary follows on each later return.
  HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    std::printf("cannot load the resources: error %lu\n", GetLastError());
    return 1;
  }
  std::wstring group;
  EnumResourceNamesW(module, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, firstName,
                     reinterpret_cast<LONG_PTR>(&group));
  if (group.empty()) {
    std::printf("no icon\n");
    FreeLibrary(module);
    return 1;
  }
  // Turns "#<id>" back into an integer resource id; a string name is passed as is, and group
  // outlives its use, so c_str stays valid.
  const wchar_t* groupName =
      group[0] == L'#' ? MAKEINTRESOURCEW(std::stoi(group.substr(1))) : group.c_str();
  HRSRC found = FindResourceW(module, groupName, MAKEINTRESOURCEW(14));
  // The group starts with a 6-byte header whose WORD at offset 4 counts the entries, which follow
  // at offset 6.
  const auto* directory = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
  const auto* entries = reinterpret_cast<const GroupIconEntry*>(directory + 6);
  // The set also merges any two images that would print identical lines.
  std::set<std::string> lines;  // in a fixed order, whatever order the group lists them in
  for (WORD i = 0; i < count; ++i) {
    // Each entry's id is looked up as an icon image (resource type 3, RT_ICON); an id with no such
    // image is skipped.
    HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entries[i].id), MAKEINTRESOURCEW(3));
    if (!image) continue;
    const DWORD bytes = SizeofResource(module, image);
    char line[128];
    // An entry with width 0, height 0 and bitCount 32 prints "icon 256x256 32 bits", then its byte
    // count and hash.
    std::snprintf(line, sizeof line, "icon %ux%u %u bits %lu bytes %016llx",
                  entries[i].width ? entries[i].width : 256u,
                  entries[i].height ? entries[i].height : 256u, entries[i].bitCount,
                  static_cast<unsigned long>(bytes),
                  static_cast<unsigned long long>(
                      hashOf(LockResource(LoadResource(module, image)), bytes)));
    lines.insert(line);
  }
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  FreeLibrary(module);
  return 0;
}

// For example, ERROR_ACCESS_DENIED (5) gives "error 5".
std::string outcome(LSTATUS status) {
  return status == ERROR_SUCCESS ? "ok" : "error " + std::to_string(status);
}

int asUser() {
  HANDLE own = nullptr;
  // TOKEN_DUPLICATE is what CreateRestrictedToken needs to build a token from this one.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &own)) {
    std::printf("cannot open the process token: error %lu\n", GetLastError());
    return 1;
  }
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof administrators;
  CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize);
  SID_AND_ATTRIBUTES deny{administrators, 0};
  HANDLE restricted = nullptr, impersonation = nullptr;
  // The Administrators group stays in the new token but for deny only, so it matches deny entries
  // and never allow entries; the restricted token is a primary token, so it is duplicated as an
  // impersonation token before being set on the current thread (null thread handle).
  if (!CreateRestrictedToken(own, 0, 1, &deny, 0, nullptr, 0, nullptr, &restricted) ||
      !DuplicateToken(restricted, SecurityImpersonation, &impersonation) ||
      !SetThreadToken(nullptr, impersonation)) {
    std::printf("cannot act as a user who is not an administrator: error %lu\n", GetLastError());
    return 1;
  }
  const wchar_t* path = L"Software\\Zarnet\\Molvane";
  HKEY key = nullptr;
  // Closed after a successful open, so the narrower open below starts from a clean handle.
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key);
  std::printf("open with full access: %s\n", outcome(status).c_str());
  if (status == ERROR_SUCCESS) RegCloseKey(key);
  status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_SET_VALUE | KEY_WOW64_64KEY,
                         &key);
  std::printf("open to read and set values: %s\n", outcome(status).c_str());
  // Without the narrower access there is nothing to query or write; exit code 0 still says the
  // check itself ran.
  if (status != ERROR_SUCCESS) return 0;
  // The value is read into a DWORD, so only data of at most 4 bytes fits; anything longer makes
  // the query fail and the write is skipped.
  DWORD value = 0, size = sizeof value, type = 0;
  status = RegQueryValueExW(key, L"Copy Content", nullptr, &type,
                            reinterpret_cast<BYTE*>(&value), &size);
  std::printf("query a value: %s\n", outcome(status).c_str());
  if (status == ERROR_SUCCESS) {
    // Writes back the very type, bytes and size just read, so on success the value is unchanged.
    status = RegSetValueExW(key, L"Copy Content", 0, type, reinterpret_cast<BYTE*>(&value), size);
    std::printf("set a value: %s\n", outcome(status).c_str());
  }
  RegCloseKey(key);
  return 0;
}

// The first call counts the UTF-8 bytes including the terminating null; the string gets that minus
// one, and the second call writes all of them, the null landing in the string's own terminator
// slot. An empty or failed conversion returns an empty string.
std::string narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

// Uses the shell's link object loaded through IPersistFile; GetPath with SLGP_RAWPATH returns the
// target as stored, without expanding environment strings, and each line is printed only when its
// getter succeeds.
int shortcut(const wchar_t* file) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  IPersistFile* persisted = nullptr;
  HRESULT r = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link));
  if (SUCCEEDED(r)) r = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted));
  if (SUCCEEDED(r)) r = persisted->Load(file, STGM_READ);
  if (FAILED(r)) {
    std::printf("cannot read the shortcut: 0x%08lx\n", static_cast<unsigned long>(r));
    return 1;
  }
  wchar_t text[2048];
  int icon = 0;
  if (SUCCEEDED(link->GetPath(text, 2048, nullptr, SLGP_RAWPATH)))
    std::printf("target: %s\n", narrow(text).c_str());
  if (SUCCEEDED(link->GetArguments(text, 2048))) std::printf("arguments: %s\n", narrow(text).c_str());
  if (SUCCEEDED(link->GetWorkingDirectory(text, 2048)))
    std::printf("folder: %s\n", narrow(text).c_str());
  if (SUCCEEDED(link->GetIconLocation(text, 2048, &icon)))
    std::printf("icon: %s,%d\n", narrow(text).c_str(), icon);
  persisted->Release();
  link->Release();
  return 0;
}

int openThroughShell(const wchar_t* file) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS asks for the process handle, NOASYNC makes the call finish before it returns,
  // and FLAG_NO_UI keeps error dialogs from blocking an unattended test.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpFile = file;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    std::printf("the shell did not start it: error %lu\n", GetLastError());
    // 100 marks a failure of the shell itself, separate from 101 below.
    return 100;
  }
  // Wine's shell starts a shortcut's program without handing back its process.
  if (!info.hProcess) {
    std::printf("the shell started it, with no process to wait for\n");
    return 101;
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  // The started program's exit code becomes this probe's own.
  return static_cast<int>(code);
}

}  // namespace

int main() {
  int argc = 0;
  // Wide arguments keep paths with characters outside the ANSI code page intact for the wide
  // calls; each command needs an exact argument count, else usage and exit code 2.
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring command = argv && argc >= 2 ? argv[1] : L"";
  if (command == L"key-security" && argc == 2) return keySecurity();
  if (command == L"resources" && argc == 3) return resources(argv[2]);
  if (command == L"as-user" && argc == 2) return asUser();
  if (command == L"shortcut" && argc == 3) return shortcut(argv[2]);
  if (command == L"open" && argc == 3) return openThroughShell(argv[2]);
  std::fprintf(stderr, "usage: molvane_setup_probe key-security | resources <file> | as-user | "
                       "shortcut <file> | open <file>\n");
  return 2;
}
