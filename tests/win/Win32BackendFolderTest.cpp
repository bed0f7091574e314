// The folder picker and drops as the Win32 backend makes them: the system's folder dialog,
// owned by the window, answered from the keyboard; a drop of files onto a window that takes
// drops, wherever on it they land.
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "TempDir.h"
#include "Win32BackendFixture.h"

namespace {

// A main window that takes drops, and records them.
class DropForm : public TForm {
public:
  DropForm(TApplication& app, std::vector<std::vector<std::string>>& drops)
      : TForm(app, windowLayout("Main")) {
    OnDropFiles = [&drops](TObject*, const std::vector<std::string>& paths) { drops.push_back(paths); };
  }
};

// The HDROP that a drag from Explorer hands over, of these paths.
HGLOBAL dropOf(const std::vector<std::wstring>& paths) {
  std::wstring list;
  for (const std::wstring& p : paths) list += p + L'\0';
  list += L'\0';
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return memory;
}

// The window of the dialog of that caption, once it shows; null after about ten seconds.
HWND waitForWindow(const char* caption) {
  for (int i = 0; i < 1000; ++i) {
    if (HWND w = FindWindowA(nullptr, caption); w && IsWindowVisible(w)) return w;
    Sleep(10);
  }
  return nullptr;
}

}  // namespace

TEST_F(Win32BackendTest, DropsReachAFormThatTakesThemWhereverTheyLand) {
  std::vector<std::vector<std::string>> drops;
  auto& form = app.CreateForm<DropForm>(drops);
  form.Show();
  HWND w = window(form);
  EXPECT_TRUE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_FALSE(GetWindowLongA(window(main), GWL_EXSTYLE) & WS_EX_ACCEPTFILES)
      << "a form without a drop handler takes none";
  SendMessageW(w, WM_DROPFILES,
               reinterpret_cast<WPARAM>(dropOf({L"C:\\Music\\Old Library",
                                                L"C:\\Music\\Old Library\\iTunes Library.itl"})),
               0);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0], (std::vector<std::string>{"C:\\Music\\Old Library",
                                                 "C:\\Music\\Old Library\\iTunes Library.itl"}));

  // A folder whose name the code page cannot spell arrives by its short name, which reaches it;
  // one spelt with "?" in its place would reach nothing.
  TempDir temp;
  const std::wstring russian = temp.path().wstring() + L"\\\x0420\x043e\x043a \x043b\x0438\x0431\x0440\x0430\x0440\x0438";
  ASSERT_TRUE(CreateDirectoryW(russian.c_str(), nullptr));
  SendMessageW(w, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({russian})), 0);
  ASSERT_EQ(drops.size(), 2u);
  ASSERT_EQ(drops[1].size(), 1u);
  const std::string& spelt = drops[1][0];
  EXPECT_EQ(spelt.find('?'), std::string::npos) << spelt;
  const DWORD found = GetFileAttributesA(spelt.c_str());
  EXPECT_TRUE(found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY)) << spelt;
}

// The system's folder dialog, captioned and owned by the window, opens at the folder given; a
// folder's path typed into its name box and Enter choose it. Escape cancels.
TEST_F(Win32BackendTest, TheFolderPickerIsTheSystemsAndTakesATypedPath) {
  TempDir temp;
  const std::string start = temp.programPath();
  const std::string chosen = start + "\\Old Library";
  CreateDirectoryA(chosen.c_str(), nullptr);
  main.Show();
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "Escape" : "a typed path");
    bool owned = false;
    std::thread user([&] {
      HWND picker = waitForWindow("Add library from folder");
      if (!picker) return;
      owned = GetWindow(picker, GW_OWNER) == window(main);
      GUITHREADINFO gui{};
      gui.cbSize = sizeof gui;
      GetGUIThreadInfo(GetWindowThreadProcessId(picker, nullptr), &gui);
      if (!cancel) {
        SendMessageA(gui.hwndFocus, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
        PostMessageA(gui.hwndFocus, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageA(gui.hwndFocus, WM_KEYUP, VK_RETURN, 1);
        // Entering a folder may only open it: Enter once more chooses it.
        for (int i = 0; i < 200 && IsWindow(picker) && IsWindowVisible(picker); ++i) {
          Sleep(50);
          if (i == 20) PostMessageA(picker, WM_COMMAND, IDOK, 0);
        }
        // Never left waiting: a dialog still up fails the test instead.
        if (IsWindow(picker) && IsWindowVisible(picker)) PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
      } else {
        PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
      }
    });
    const std::string answer = backend.chooseFolder(main, "Add library from folder", start);
    user.join();
    EXPECT_TRUE(owned);
    if (cancel) EXPECT_EQ(answer, "");
    else EXPECT_EQ(_stricmp(answer.c_str(), chosen.c_str()), 0) << answer;
  }
}
