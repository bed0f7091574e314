// Reads another program's window through Microsoft Active Accessibility, from outside, as a
// screen reader does, for scripts/test-windows-ui:
//
//   molvane_accessibility_probe read TITLE
//       one line for each control of the window: "role|name|states|description", and a line for
//       each row of a list ("  list item|name|states|").
//   molvane_accessibility_probe act TITLE NAME [HEARD]
//       runs the default action of the control named NAME; with HEARD, waits (20 s at most) for
//       the program to announce that a control's name became HEARD. Exits 1 when there is no such
//       control, the action fails or nothing is heard.
//   molvane_accessibility_probe colours INDEX:R,G,B...
//       sets system colours (COLOR_... indices) for the session, as choosing a scheme does;
//       programs started afterwards draw with them. Prints the colours it replaced in the same
//       form, to set them back with.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// MinGW's import library hands a thunk in place of the identifier.
const IID kIAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

std::string narrow(BSTR s) {
  std::string out;
  if (!s) return out;
  const int length = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  if (length > 1) {
    out.resize(static_cast<size_t>(length - 1));
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), length, nullptr, nullptr);
  }
  SysFreeString(s);
  return out;
}

VARIANT childId(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

const char* roleName(LONG role) {
  switch (role) {
    case ROLE_SYSTEM_PUSHBUTTON: return "push button";
    case ROLE_SYSTEM_CHECKBUTTON: return "check box";
    case ROLE_SYSTEM_RADIOBUTTON: return "radio button";
    case ROLE_SYSTEM_GROUPING: return "grouping";
    case ROLE_SYSTEM_LIST: return "list";
    case ROLE_SYSTEM_LISTITEM: return "list item";
    case ROLE_SYSTEM_LINK: return "link";
    case ROLE_SYSTEM_TEXT: return "text";
    case ROLE_SYSTEM_STATICTEXT: return "static text";
    case ROLE_SYSTEM_GRAPHIC: return "graphic";
    case ROLE_SYSTEM_PROGRESSBAR: return "progress bar";
    case ROLE_SYSTEM_CLIENT: return "client";
    default: return "other";
  }
}

std::string stateNames(LONG state) {
  const std::pair<LONG, const char*> names[] = {
      {STATE_SYSTEM_CHECKED, "checked"},     {STATE_SYSTEM_READONLY, "read-only"},
      {STATE_SYSTEM_UNAVAILABLE, "unavailable"}, {STATE_SYSTEM_INVISIBLE, "invisible"},
      {STATE_SYSTEM_FOCUSED, "focused"},     {STATE_SYSTEM_SELECTED, "selected"},
      {STATE_SYSTEM_LINKED, "linked"},
  };
  std::string out;
  for (const auto& [bit, name] : names)
    if (state & bit) out += std::string(out.empty() ? "" : ",") + name;
  return out;
}

struct Read {
  std::string role, name, states, description;
};

Read read(IAccessible* a, LONG child) {
  Read r;
  VARIANT id = childId(child);
  BSTR s = nullptr;
  if (a->get_accName(id, &s) == S_OK) r.name = narrow(s);
  s = nullptr;
  if (a->get_accDescription(id, &s) == S_OK) r.description = narrow(s);
  VARIANT v;
  VariantInit(&v);
  if (SUCCEEDED(a->get_accRole(id, &v)) && v.vt == VT_I4) r.role = roleName(v.lVal);
  VariantInit(&v);
  if (SUCCEEDED(a->get_accState(id, &v)) && v.vt == VT_I4) r.states = stateNames(v.lVal);
  return r;
}

// Every descendant window of the top-level window, in the order the system keeps them.
std::vector<HWND> controlsOf(HWND top) {
  std::vector<HWND> out;
  EnumChildWindows(
      top,
      [](HWND w, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

IAccessible* objectOf(HWND w) {
  IAccessible* a = nullptr;
  if (FAILED(AccessibleObjectFromWindow(w, OBJID_CLIENT, kIAccessible, reinterpret_cast<void**>(&a)))) return nullptr;
  return a;
}

int readWindow(HWND top) {
  for (HWND w : controlsOf(top)) {
    IAccessible* a = objectOf(w);
    if (!a) continue;
    const Read r = read(a, CHILDID_SELF);
    std::printf("%s|%s|%s|%s\n", r.role.c_str(), r.name.c_str(), r.states.c_str(), r.description.c_str());
    if (r.role == "list") {
      LONG count = 0;
      a->get_accChildCount(&count);
      for (LONG i = 1; i <= count; ++i) {
        const Read row = read(a, i);
        std::printf("  %s|%s|%s|\n", row.role.c_str(), row.name.c_str(), row.states.c_str());
      }
    }
    a->Release();
  }
  return 0;
}

std::string heardName;
std::string wanted;

void CALLBACK onEvent(HWINEVENTHOOK, DWORD, HWND w, LONG object, LONG child, DWORD, DWORD) {
  if (object != OBJID_CLIENT || !w) return;
  IAccessible* a = objectOf(w);
  if (!a) return;
  const std::string name = read(a, child).name;
  a->Release();
  if (name == wanted) heardName = name;
}

int act(HWND top, const std::string& name, const char* heard) {
  IAccessible* target = nullptr;
  for (HWND w : controlsOf(top)) {
    IAccessible* a = objectOf(w);
    if (!a) continue;
    if (read(a, CHILDID_SELF).name == name) {
      target = a;
      break;
    }
    a->Release();
  }
  if (!target) {
    std::printf("no control named \"%s\"\n", name.c_str());
    return 1;
  }
  HWINEVENTHOOK hook = nullptr;
  if (heard) {
    wanted = heard;
    DWORD process = 0;
    GetWindowThreadProcessId(top, &process);
    hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, onEvent, process, 0,
                           WINEVENT_OUTOFCONTEXT);
  }
  const HRESULT done = target->accDoDefaultAction(childId(CHILDID_SELF));
  target->Release();
  if (FAILED(done)) {
    std::printf("the default action of \"%s\" failed (0x%08lx)\n", name.c_str(), static_cast<unsigned long>(done));
    return 1;
  }
  if (!heard) return 0;
  const DWORD until = GetTickCount() + 20000;
  while (heardName.empty() && GetTickCount() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  UnhookWinEvent(hook);
  if (heardName.empty()) {
    std::printf("no control was announced as \"%s\"\n", heard);
    return 1;
  }
  std::printf("heard \"%s\"\n", heardName.c_str());
  return 0;
}

int setColours(int count, char** pairs) {
  std::vector<INT> parts;
  std::vector<COLORREF> colours;
  for (int i = 0; i < count; ++i) {
    int part = 0, r = 0, g = 0, b = 0;
    if (std::sscanf(pairs[i], "%d:%d,%d,%d", &part, &r, &g, &b) != 4) return 2;
    const COLORREF was = GetSysColor(part);
    std::printf("%d:%d,%d,%d\n", part, GetRValue(was), GetGValue(was), GetBValue(was));
    parts.push_back(part);
    colours.push_back(RGB(r, g, b));
  }
  return SetSysColors(count, parts.data(), colours.data()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (std::string(argv[1]) == "colours") return setColours(argc - 2, argv + 2);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HWND top = FindWindowA(nullptr, argv[2]);
  if (!top) {
    std::printf("no window \"%s\"\n", argv[2]);
    return 1;
  }
  const std::string command = argv[1];
  int result = 2;
  if (command == "read") result = readWindow(top);
  if (command == "act" && argc >= 4) result = act(top, argv[3], argc >= 5 ? argv[4] : nullptr);
  CoUninitialize();
  return result;
}
