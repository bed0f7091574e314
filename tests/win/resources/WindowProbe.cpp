// Looks at and acts on another program's top-level window, for the Windows program's tests
// (scripts/test-windows-ui):
//   molvane_window_probe minimize CAPTION   minimises the window of that caption
//   molvane_window_probe state CAPTION      prints "windows=<count> iconic=<0|1> foreground=<0|1>"
//                                           for the visible windows of that caption (the first
//                                           one's state)
//   molvane_window_probe checkboxes CAPTION prints "<text> ticked=<0|1>" for each visible check
//                                           box in the window (a wizard's page included)
//   molvane_window_probe texts CAPTION      prints the text of each static control of that
//                                           window, one a line (a message box's message among
//                                           them)
//   molvane_window_probe press CAPTION TEXT presses the window's button of that text, as a
//                                           click does
//   molvane_window_probe idle CAPTION       exit code 0 once the window's program is done with
//                                           what it was doing: the window is enabled (no box or
//                                           progress window of its own holds it) and its thread
//                                           has come back to its message loop and answers
//   molvane_window_probe watch-texts CAPTION SECONDS
//                                           for that long, looks at the window every 20 ms and
//                                           prints each text of its static controls once, the
//                                           first time it is seen: a text shown for a moment
//                                           that separate probes could miss
// Exit code 0 when a window was found, 1 when none was, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

struct Search {
  std::string caption;
  std::vector<HWND> found;
};

BOOL CALLBACK visit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  if (IsWindowVisible(window) && search->caption == text) search->found.push_back(window);
  return TRUE;
}

BOOL CALLBACK printCheckBox(HWND control, LPARAM) {
  char kind[32] = {};
  GetClassNameA(control, kind, sizeof kind);
  const LONG_PTR type = GetWindowLongPtrA(control, GWL_STYLE) & BS_TYPEMASK;
  if (IsWindowVisible(control) && lstrcmpiA(kind, "Button") == 0 &&
      (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX)) {
    char text[256] = {};
    GetWindowTextA(control, text, sizeof text);
    std::printf("%s ticked=%d\n", text,
                SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
  }
  return TRUE;
}

BOOL CALLBACK printStatic(HWND control, LPARAM) {
  char kind[32] = {};
  GetClassNameA(control, kind, sizeof kind);
  if (lstrcmpiA(kind, "Static") != 0) return TRUE;
  std::vector<char> text(static_cast<std::size_t>(GetWindowTextLengthA(control)) + 1);
  GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  if (text[0] != '\0') std::printf("%s\n", text.data());
  return TRUE;
}

BOOL CALLBACK collectStatic(HWND control, LPARAM data) {
  char kind[32] = {};
  GetClassNameA(control, kind, sizeof kind);
  if (lstrcmpiA(kind, "Static") != 0) return TRUE;
  std::vector<char> text(static_cast<std::size_t>(GetWindowTextLengthA(control)) + 1);
  GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  if (text[0] != '\0') reinterpret_cast<std::vector<std::string>*>(data)->push_back(text.data());
  return TRUE;
}

int watchTexts(const std::string& caption, DWORD seconds) {
  std::set<std::string> seen;
  const ULONGLONG end = GetTickCount64() + seconds * 1000ull;
  while (GetTickCount64() < end) {
    Search search{caption, {}};
    EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
    std::vector<std::string> texts;
    if (!search.found.empty())
      EnumChildWindows(search.found.front(), collectStatic, reinterpret_cast<LPARAM>(&texts));
    for (const std::string& text : texts)
      if (seen.insert(text).second) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
      }
    Sleep(20);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "watch-texts")
    return watchTexts(argv[2], static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
  const bool press = argc == 4 && std::string(argv[1]) == "press";
  if (argc != 3 && !press) {
    std::fprintf(stderr, "usage: molvane_window_probe minimize|state|checkboxes|texts|idle CAPTION\n"
                         "       molvane_window_probe press CAPTION TEXT\n"
                         "       molvane_window_probe watch-texts CAPTION SECONDS\n");
    return 2;
  }
  const std::string command = argv[1];
  Search search{argv[2], {}};
  EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
  if (search.found.empty()) {
    std::printf("windows=0\n");
    return 1;
  }
  HWND window = search.found.front();
  if (command == "minimize") {
    ShowWindow(window, SW_MINIMIZE);
    return 0;
  }
  if (command == "state") {
    std::printf("windows=%zu iconic=%d foreground=%d\n", search.found.size(),
                IsIconic(window) ? 1 : 0, GetForegroundWindow() == window ? 1 : 0);
    return 0;
  }
  if (command == "checkboxes") {
    EnumChildWindows(window, printCheckBox, 0);
    return 0;
  }
  if (command == "texts") {
    EnumChildWindows(window, printStatic, 0);
    return 0;
  }
  if (command == "idle") {
    DWORD_PTR ignored = 0;
    const bool answered =
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 10000,
                            &ignored) != 0;
    const bool enabled = IsWindowEnabled(window) != FALSE;
    std::printf("answered=%d enabled=%d\n", answered ? 1 : 0, enabled ? 1 : 0);
    return answered && enabled ? 0 : 1;
  }
  if (press) {
    HWND button = FindWindowExA(window, nullptr, "Button", argv[3]);
    if (!button) return 1;
    PostMessageA(button, BM_CLICK, 0, 0);
    return 0;
  }
  std::fprintf(stderr, "unknown command %s\n", argv[1]);
  return 2;
}
