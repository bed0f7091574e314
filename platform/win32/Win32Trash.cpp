/*
 * Moves a folder to the Recycle Bin through the shell's undoable delete, answering an empty string
 * on success and a reason otherwise. The path must be a drive-letter path that exists, on a drive
 * whose type and bin allow it, before the shell is asked; afterwards the folder's absence confirms
 * the move.
 */
#include "Win32Trash.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "Win32Text.h"

std::string Win32Trash::moveToTrash(const std::string& folder) {
  const std::wstring path = wideFromAnsi(folder);
  // A share's folders are deleted outright by the shell, so they are refused before anything.
  if (path.size() < 3 || path[1] != L':' || path[2] != L'\\')
    return "folders on a network share have no Recycle Bin";
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    return systemText(GetLastError());
  // The drive's root, for example "C:\" from "C:\Work\old", which both drive queries take.
  const std::wstring root = path.substr(0, 3);
  const UINT type = GetDriveTypeW(root.c_str());
  if (type == DRIVE_REMOTE) return "network drives have no Recycle Bin";
  if (type == DRIVE_REMOVABLE || type == DRIVE_CDROM || type == DRIVE_RAMDISK)
    return "the drive " + folder.substr(0, 2) + " has no Recycle Bin";
  SHQUERYRBINFO bin{};
  bin.cbSize = sizeof bin;
  if (FAILED(SHQueryRecycleBinW(root.c_str(), &bin)))
    return "the drive " + folder.substr(0, 2) + " has no Recycle Bin";

  // The list of paths ends with two zeros.
  std::vector<wchar_t> from(path.begin(), path.end());
  from.push_back(L'\0');
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.data();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT |
              FOF_WANTNUKEWARNING;
  const int result = SHFileOperationW(&op);
  // Cancelling, at the shell's warning or otherwise, is told apart from a failure.
  if (op.fAnyOperationsAborted) return "the move was cancelled";
  if (result != 0) {
    const std::string text = systemText(static_cast<DWORD>(result));
    return text.empty() ? "the shell answered " + std::to_string(result) : text;
  }
  // A zero result alone is not enough: the folder must really be gone from its place.
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
    return "the shell left the folder where it was";
  return {};
}
