#include "Win32FileSystem.h"

#include <windows.h>
#include <restartmanager.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "Win32Text.h"

namespace {

fs::Error errorKind(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
      return fs::Error::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_WRITE_PROTECT:
      return fs::Error::AccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return fs::Error::NoSpace;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return fs::Error::Exists;
    case ERROR_DIRECTORY:
      return fs::Error::IsDirectory;
    default:
      return fs::Error::Other;
  }
}

std::string systemTextOrCode(DWORD code) {
  const std::string text = systemText(code);
  return text.empty() ? "system error " + std::to_string(code) : text;
}

// Whether a failure is another program's open file, which lets go of it in a moment. A file
// whose deletion is pending refuses every open with "access denied" until its last handle closes;
// the status behind the error code tells it from a file the user may not touch.
bool heldByAnother(DWORD code, bool deletePending) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_USER_MAPPED_FILE || (code == ERROR_ACCESS_DENIED && deletePending);
}

// The status of the thread's last failed call, as ntdll keeps it beside the error code.
bool lastStatusIsDeletePending() {
  using LastStatus = LONG(NTAPI*)();
  static const LastStatus lastStatus = reinterpret_cast<LastStatus>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetLastNtStatus")));
  constexpr LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);
  return lastStatus && lastStatus() == kStatusDeletePending;
}

// The reason is the system's own text only: callers name the file and folder themselves.
fs::Result failure(DWORD code, bool deletePending = false) {
  fs::Result result{errorKind(code), systemTextOrCode(code)};
  result.inUse = heldByAnother(code, deletePending);
  return result;
}

fs::Result lastError() {
  const DWORD code = GetLastError();
  return failure(code, code == ERROR_ACCESS_DENIED && lastStatusIsDeletePending());
}

// Whether another program has the file open without letting it be renamed or removed, which a
// rename over it or its removal answers with "access denied" only.
bool heldWithoutDelete(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// The failure of a rename or a removal of these files: an "access denied" that another program's
// open file causes is worth trying again, like a sharing violation.
fs::Result moveFailure(const std::vector<std::string>& paths) {
  fs::Result result = lastError();
  if (!result.inUse && result.error == fs::Error::AccessDenied) {
    for (const std::string& path : paths)
      if (heldWithoutDelete(path)) result.inUse = true;
  }
  return result;
}

// Closes a handle when it goes out of scope.
class Handle {
public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  BOOL close() {
    BOOL ok = TRUE;
    if (valid()) ok = CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

private:
  HANDLE h_;
};

std::string folderOf(const std::string& path) {
  const auto at = path.find_last_of("\\/");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string nameOf(const std::string& path) {
  const auto at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// A name beside the target that no scan of the program lists, that start-up sweeps away when a
// crash leaves it, and that no other copy running at the same time picks.
std::string temporaryBeside(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return folderOf(target) + fs::kTemporaryPrefix + "copy-" +
         std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

bool isTemporary(const std::string& path) {
  return nameOf(path).rfind(fs::kTemporaryPrefix, 0) == 0;
}

// The attributes a new file gets: hidden while it has one of the program's temporary names, as
// a leading dot hides nothing on Windows.
DWORD newFileAttributes(const std::string& path) {
  return isTemporary(path) ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
}

fs::Result setHiddenAttribute(const std::string& path, bool hidden) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
  DWORD wanted = hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~FILE_ATTRIBUTE_HIDDEN;
  if (wanted == attributes) return fs::Result::success();
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileAttributesA(path.c_str(), wanted)) return lastError();
  return fs::Result::success();
}

// CopyFileA refuses to replace a read-only file, and so does a rename on Windows; Wine's rename
// does not, so the layer checks for itself.
bool readOnlyFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

constexpr DWORD kChunk = 256 * 1024;

// Copies the open source into the open target, chunk by chunk, then gives the target the
// source's modification time and flushes it.
fs::Result copyData(HANDLE in, HANDLE out, const fs::CopyProgress& progress) {
  // Uninitialised: each read fills what is used, and a small file touches little of it.
  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
  std::uint64_t done = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer.get(), kChunk, &got, nullptr)) return lastError();
    if (got == 0) break;
    DWORD offset = 0;
    while (offset < got) {
      DWORD put = 0;
      if (!WriteFile(out, buffer.get() + offset, got - offset, &put, nullptr))
        return lastError();
      if (put == 0) return failure(ERROR_DISK_FULL);
      offset += put;
    }
    done += got;
    if (progress && !progress(done)) return {fs::Error::Cancelled, "Cancelled"};
  }
  FILETIME created, accessed, written;
  if (!GetFileTime(in, &created, &accessed, &written)) return lastError();
  if (!SetFileTime(out, nullptr, nullptr, &written)) return lastError();
  if (!FlushFileBuffers(out)) return lastError();
  return fs::Result::success();
}

// Opens a file for reading, telling a folder apart from a missing file.
HANDLE openSource(const std::string& source, fs::Result& result) {
  const DWORD attributes = GetFileAttributesA(source.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    result = lastError();
    return INVALID_HANDLE_VALUE;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    result = {fs::Error::IsDirectory, "Is a folder"};
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) result = lastError();
  return h;
}

// What CopyFileExW's progress routine works with.
struct CopyWatch {
  const fs::CopyProgress* progress;
  DWORD attributes;  // the new file's, from its first moment
  bool failed = false;
  std::uint64_t told = 0;  // the bytes done last told to the caller
};

// The caller hears of the copy every megabyte and at its end, not at every chunk that the
// system copies (64 KiB at a time under Wine): each report keeps the progress window alive.
constexpr std::uint64_t kReportEvery = 1024 * 1024;

// CopyFileExW's progress routine. When the new file has just been made, it gets the attributes
// of a new file (hidden while it has a temporary name, never read-only) before any data is in
// it; then the bytes done of the file go to the caller, whose false cancels the copy.
DWORD CALLBACK copyProgress(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER,
                            LARGE_INTEGER, DWORD, DWORD reason, HANDLE, HANDLE target,
                            LPVOID data) {
  auto& watch = *static_cast<CopyWatch*>(data);
  if (reason == CALLBACK_STREAM_SWITCH) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = watch.attributes;
    if (!SetFileInformationByHandle(target, FileBasicInfo, &basic, sizeof basic)) {
      watch.failed = true;
      return PROGRESS_CANCEL;
    }
    return PROGRESS_CONTINUE;
  }
  const auto bytes = static_cast<std::uint64_t>(done.QuadPart);
  if (!*watch.progress || (bytes < watch.told + kReportEvery && done.QuadPart < total.QuadPart))
    return PROGRESS_CONTINUE;
  watch.told = bytes;
  return (*watch.progress)(bytes) ? PROGRESS_CONTINUE : PROGRESS_CANCEL;
}

}  // namespace

Win32FileSystem::Win32FileSystem(Copier copier) : copier_(copier) {
  // Wine's CopyFileExW copies 64 KiB at a time through the same calls as the program's own copy,
  // with none of what Windows' copy does besides, and calls no progress routine: there the
  // program's own copy keeps the progress window's bar and Cancel.
  if (copier_ == Copier::Automatic)
    copier_ = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") ? Copier::Own
                                                                                 : Copier::System;
}

std::vector<fs::DirEntry> Win32FileSystem::findEntries(const std::string& searchPath) {
  std::vector<fs::DirEntry> entries;
  WIN32_FIND_DATAA data;
  // Every kind of entry is wanted (hidden and system ones too), and FindFirstFileA filters
  // nothing, so its answers are taken as they come.
  HANDLE find = FindFirstFileA(searchPath.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    entries.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return entries;
}

fs::EntryKind Win32FileSystem::kindOf(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fs::EntryKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? fs::EntryKind::Directory : fs::EntryKind::File;
}

fs::Result Win32FileSystem::createDirectory(const std::string& path) {
  if (!CreateDirectoryA(path.c_str(), nullptr)) return lastError();
  return fs::Result::success();
}

fs::Result Win32FileSystem::removeDirectory(const std::string& path) {
  if (!RemoveDirectoryA(path.c_str())) return lastError();
  return fs::Result::success();
}

fs::Result Win32FileSystem::setHidden(const std::string& path) {
  return setHiddenAttribute(path, true);
}

fs::Result Win32FileSystem::canReplace(const std::string& path) {
  if (readOnlyFile(path)) return failure(ERROR_ACCESS_DENIED);
  return fs::Result::success();
}

fs::Result Win32FileSystem::copyToNew(const std::string& source, const std::string& target,
                                      const fs::CopyProgress& progress) {
  // The source's checks first, as the rest of the layer answers them: a folder is no file.
  const DWORD attributes = GetFileAttributesA(source.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {fs::Error::IsDirectory, "Is a folder"};
  return copier_ == Copier::Own ? ownCopy(source, target, progress)
                                : systemCopy(source, target, progress);
}

fs::Result Win32FileSystem::systemCopy(const std::string& source, const std::string& target,
                                       const fs::CopyProgress& progress) {
  // Windows' own copy: what Windows does for its copies (block cloning on ReFS and Dev Drive,
  // a copy made by the server on a network folder) comes with it. It keeps the modification
  // time; COPY_FILE_FAIL_IF_EXISTS makes the new file exclusively, so a name in use is never
  // overwritten.
  const std::wstring from = wideFromAnsi(source);
  const std::wstring to = wideFromAnsi(target);
  BOOL cancel = FALSE;
  CopyWatch watch{&progress, newFileAttributes(target)};
  const BOOL copied = CopyFileExW(from.c_str(), to.c_str(), copyProgress, &watch, &cancel,
                                  COPY_FILE_FAIL_IF_EXISTS);
  if (!copied) {
    const DWORD code = GetLastError();
    const fs::Result failed =
        failure(code, code == ERROR_ACCESS_DENIED && lastStatusIsDeletePending());
    if (code == ERROR_REQUEST_ABORTED) {
      DeleteFileW(to.c_str());
      if (watch.failed) return {fs::Error::Other, "The new file's attributes could not be set"};
      return {fs::Error::Cancelled, "Cancelled"};
    }
    // What was there before is not the copy's to remove.
    if (failed.error != fs::Error::Exists) DeleteFileW(to.c_str());
    return failed;
  }
  // The copy has the source's attributes: it gets those of a new file (hidden while it has a
  // temporary name, never read-only), and reaches the disk before it counts as made.
  fs::Result result;
  if (!SetFileAttributesW(to.c_str(), newFileAttributes(target))) result = lastError();
  if (result.ok()) {
    Handle out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!out.valid() || !FlushFileBuffers(out.get())) result = lastError();
    else if (!out.close()) result = lastError();
  }
  if (!result.ok()) DeleteFileW(to.c_str());
  return result;
}

fs::Result Win32FileSystem::ownCopy(const std::string& source, const std::string& target,
                                    const fs::CopyProgress& progress) {
  fs::Result result;
  Handle in(openSource(source, result));
  if (!in.valid()) return result;
  // CREATE_NEW: the target must not exist, so a name in use is never overwritten.
  Handle out(CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         newFileAttributes(target), nullptr));
  if (!out.valid()) return lastError();
  result = copyData(in.get(), out.get(), progress);
  if (result.ok() && !out.close()) result = lastError();
  if (!result.ok()) {
    out.close();
    DeleteFileA(target.c_str());
  }
  return result;
}

fs::Result Win32FileSystem::copyFile(const std::string& source, const std::string& target,
                                     const fs::CopyProgress& progress) {
  // Checked before copying too, so that a refused target costs no copy.
  if (readOnlyFile(target)) return failure(ERROR_ACCESS_DENIED);
  std::string temporary = temporaryBeside(target);
  fs::Result result = copyToNew(source, temporary, progress);
  for (int attempt = 0; result.error == fs::Error::Exists && attempt < 8; ++attempt) {
    temporary = temporaryBeside(target);
    result = copyToNew(source, temporary, progress);
  }
  if (!result.ok()) return result;
  result = renameReplace(temporary, target);
  if (!result.ok()) DeleteFileA(temporary.c_str());
  return result;
}

fs::Result Win32FileSystem::renameReplace(const std::string& from, const std::string& to) {
  if (readOnlyFile(to)) return failure(ERROR_ACCESS_DENIED);
  // A rename keeps a file's attributes: a file is hidden while, and only while, it has one of
  // the program's temporary names, unless it was hidden before it got one.
  const bool hiding = isTemporary(to) && !isTemporary(from);
  const bool showing = isTemporary(from) && !isTemporary(to);
  const DWORD attributes = hiding ? GetFileAttributesA(from.c_str()) : 0;
  if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return moveFailure({from, to});
  if (hiding) {
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN))
      hiddenBefore_.insert(to);
    setHiddenAttribute(to, true);
  } else if (showing && hiddenBefore_.erase(from) == 0) {
    // The rename has happened; an attribute that could not be changed is no reason to undo it.
    setHiddenAttribute(to, false);
  }
  return fs::Result::success();
}

fs::Result Win32FileSystem::renameFolder(const std::string& from, const std::string& to) {
  // No replacing: MoveFileEx refuses it for folders, and an existing target is an error here.
  if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return moveFailure({from});
  return fs::Result::success();
}

fs::Result Win32FileSystem::removeFile(const std::string& path) {
  if (!DeleteFileA(path.c_str())) return moveFailure({path});
  return fs::Result::success();
}

fs::Result Win32FileSystem::writeFile(const std::string& path, const std::string& data) {
  const std::string temporary = temporaryBeside(path);
  fs::Result result;
  {
    Handle out(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!out.valid()) return lastError();
    std::size_t offset = 0;
    while (result.ok() && offset < data.size()) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size() - offset, kChunk));
      DWORD put = 0;
      if (!WriteFile(out.get(), data.data() + offset, want, &put, nullptr))
        result = lastError();
      else if (put == 0)
        result = failure(ERROR_DISK_FULL);
      offset += put;
    }
    if (result.ok() && !FlushFileBuffers(out.get())) result = lastError();
    if (!out.close() && result.ok()) result = lastError();
  }
  if (result.ok()) result = renameReplace(temporary, path);
  if (!result.ok()) DeleteFileA(temporary.c_str());
  return result;
}

fs::Result Win32FileSystem::readFile(const std::string& path, std::string& data) {
  fs::Result result;
  Handle in(openSource(path, result));
  if (!in.valid()) return result;
  std::string content;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.get(), buffer.get(), kChunk, &got, nullptr)) return lastError();
    if (got == 0) break;
    content.append(buffer.get(), got);
  }
  data = std::move(content);
  return fs::Result::success();
}

fs::Result Win32FileSystem::readStart(const std::string& path, std::size_t most, std::string& data,
                                      std::uint64_t& size) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {fs::Error::IsDirectory, "Is a folder"};
  // iTunes may hold its library open for writing while its start is read.
  Handle in(CreateFileA(path.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in.valid()) return lastError();
  LARGE_INTEGER length;
  if (!GetFileSizeEx(in.get(), &length)) return lastError();
  std::string content(most, '\0');
  std::size_t got = 0;
  while (got < most) {
    DWORD read = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(most - got, kChunk));
    if (!ReadFile(in.get(), content.data() + got, want, &read, nullptr)) return lastError();
    if (read == 0) break;
    got += read;
  }
  content.resize(got);
  data = std::move(content);
  size = static_cast<std::uint64_t>(length.QuadPart);
  return fs::Result::success();
}

std::string Win32FileSystem::resolvedPath(const std::string& path) {
  // No rights are needed to ask a file's name; folders open only with backup semantics.
  Handle handle(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.valid()) {
    std::vector<wchar_t> wide(MAX_PATH);
    DWORD length = 0;
    while ((length = GetFinalPathNameByHandleW(handle.get(), wide.data(),
                                               static_cast<DWORD>(wide.size()),
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) >=
           wide.size())
      wide.resize(length + 1);
    bool lossless = false;
    std::string final = length ? ansiFromWide(wide.data(), static_cast<int>(length), &lossless)
                               : std::string();
    if (lossless && !final.empty()) {
      if (final.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + final.substr(8);
      if (final.rfind("\\\\?\\", 0) == 0) return final.substr(4);
      return final;
    }
  }
  // Where the system cannot name the file itself: at least the short names made long.
  const DWORD size = GetLongPathNameA(path.c_str(), nullptr, 0);
  if (size == 0) return path;
  std::string longPath(size, '\0');
  const DWORD got = GetLongPathNameA(path.c_str(), longPath.data(), size);
  if (got == 0 || got >= size) return path;
  longPath.resize(got);
  return longPath;
}

std::string Win32FileSystem::nameFromUtf16(const std::u16string& name) {
  return ansiFromWide(reinterpret_cast<const wchar_t*>(name.data()), static_cast<int>(name.size()));
}

std::optional<LocalTime> Win32FileSystem::modifiedTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return std::nullopt;
  SYSTEMTIME utc, local;
  if (!FileTimeToSystemTime(&info.ftLastWriteTime, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return std::nullopt;
  return LocalTime{local.wYear, local.wMonth,  local.wDay,
                   local.wHour, local.wMinute, local.wSecond};
}

std::uint64_t Win32FileSystem::fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return 0;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

std::vector<fs::Holder> Win32FileSystem::holdersOf(const std::vector<std::string>& paths) {
  // The Restart Manager is there from Windows Vista on; it is loaded only when a file is held for
  // good, which is rare.
  HMODULE manager = LoadLibraryExA("rstrtmgr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!manager) return {};
  using Start = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
  using Register = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
  using List = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, LPDWORD);
  using End = DWORD(WINAPI*)(DWORD);
  auto find = [manager](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(manager, name));
  };
  const auto start = reinterpret_cast<Start>(find("RmStartSession"));
  const auto enrol = reinterpret_cast<Register>(find("RmRegisterResources"));
  const auto list = reinterpret_cast<List>(find("RmGetList"));
  const auto finish = reinterpret_cast<End>(find("RmEndSession"));
  std::vector<fs::Holder> holders;
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (start && enrol && list && finish && start(&session, 0, key) == ERROR_SUCCESS) {
    std::vector<std::wstring> wide;
    for (const std::string& path : paths) wide.push_back(wideFromAnsi(path));
    std::vector<LPCWSTR> names;
    for (const std::wstring& name : wide) names.push_back(name.c_str());
    std::vector<RM_PROCESS_INFO> found(4);
    UINT needed = 0;
    UINT count = static_cast<UINT>(found.size());
    DWORD reasons = 0;
    if (enrol(session, static_cast<UINT>(names.size()), names.data(), 0, nullptr, 0, nullptr) ==
        ERROR_SUCCESS) {
      DWORD listed = list(session, &needed, &count, found.data(), &reasons);
      if (listed == ERROR_MORE_DATA) {
        found.resize(needed);
        count = needed;
        listed = list(session, &needed, &count, found.data(), &reasons);
      }
      if (listed == ERROR_SUCCESS) {
        for (UINT i = 0; i < count && i < found.size(); ++i) {
          fs::Holder holder;
          holder.name = ansiFromWide(found[i].strAppName,
                                     static_cast<int>(wcsnlen(found[i].strAppName,
                                                              CCH_RM_MAX_APP_NAME + 1)));
          HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                       found[i].Process.dwProcessId);
          if (process) {
            WCHAR image[MAX_PATH * 4];
            DWORD size = static_cast<DWORD>(std::size(image));
            if (QueryFullProcessImageNameW(process, 0, image, &size)) {
              const std::string full = ansiFromWide(image, static_cast<int>(size));
              holder.executable = nameOf(full);
            }
            CloseHandle(process);
          }
          if (holder.name.empty()) holder.name = holder.executable;
          if (!holder.name.empty()) holders.push_back(std::move(holder));
        }
      }
    }
    finish(session);
  }
  FreeLibrary(manager);
  return holders;
}
