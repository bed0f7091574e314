// What Microsoft Active Accessibility reads of the Win32 backend's windows, asked as a screen
// reader asks (AccessibleObjectFromWindow, then accName, accRole, accState, accDescription),
// and what its default action does: the same as the user's click.
#include <oleacc.h>

#include <string>
#include <vector>

#include "Win32BackendFixture.h"
#include "win32ui/Win32ProgressDisplay.h"

namespace {

// MinGW's import library hands a thunk in place of the identifier.
const IID kIAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// One window's accessible object, read at CHILDID_SELF or at a child.
struct Read {
  // An unreadable object or property leaves these at their defaults, empty text and 0, so a failed
  // read shows up as a mismatched expectation rather than an error.
  std::string name, description, action;
  LONG role = 0, state = 0;
};

// VT_I4 with CHILDID_SELF names the window's own object; any other value names a child by a
// 1-based index, so child 2 of the file list is row 1.
VARIANT childId(LONG child) {
  VARIANT id;
  VariantInit(&id);
  id.vt = VT_I4;
  id.lVal = child;
  return id;
}

// Takes ownership of the BSTR and frees it. Each wide character is cut to its low byte, so only
// ASCII text comes through unchanged, and a null string reads as empty.
std::string narrow(BSTR s) {
  if (!s) return {};
  std::string out;
  for (const wchar_t* p = s; *p; ++p) out += static_cast<char>(*p);
  SysFreeString(s);
  return out;
}

struct Win32BackendAccessibleTest : Win32BackendTest {
  // Each successful CoInitializeEx, S_FALSE included, needs a matching CoUninitialize; the
  // destructor supplies it, so each test gets its own apartment.
  Win32BackendAccessibleTest() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Win32BackendAccessibleTest() override { CoUninitialize(); }

  // Returns a referenced pointer, or null on failure, and the caller must Release it. kIAccessible
  // stands in for the library's identifier, as the note above explains.
  IAccessible* object(HWND w) {
    IAccessible* a = nullptr;
    AccessibleObjectFromWindow(w, OBJID_CLIENT, kIAccessible, reinterpret_cast<void**>(&a));
    return a;
  }
  // Each property is asked for separately, so one that fails leaves only its own field at the
  // default. The text properties count only on S_OK; role and state count only when they come back
  // as VT_I4.
  Read read(HWND w, LONG child = CHILDID_SELF) {
    Read r;
    IAccessible* a = object(w);
    if (!a) return r;
    const VARIANT id = childId(child);
    BSTR s = nullptr;
    if (a->get_accName(id, &s) == S_OK) r.name = narrow(s);
    // Reset so that a call which writes nothing cannot leave narrow the pointer it has already
    // freed.
    s = nullptr;
    if (a->get_accDescription(id, &s) == S_OK) r.description = narrow(s);
    s = nullptr;
    if (a->get_accDefaultAction(id, &s) == S_OK) r.action = narrow(s);
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(a->get_accRole(id, &v)) && v.vt == VT_I4) r.role = v.lVal;
    // Emptied again so that a state call which leaves v untouched is not read as the role.
    VariantInit(&v);
    if (SUCCEEDED(a->get_accState(id, &v)) && v.vt == VT_I4) r.state = v.lVal;
    a->Release();
    return r;
  }
  // Gives E_FAIL when there is no object, and otherwise the action's own result. pump() runs after
  // Release so that messages the action posts, such as the click, are handled before the test
  // checks.
  HRESULT doDefault(HWND w, LONG child = CHILDID_SELF) {
    IAccessible* a = object(w);
    if (!a) return E_FAIL;
    const HRESULT hr = a->accDoDefaultAction(childId(child));
    a->Release();
    pump();
    return hr;
  }
  TRadioGroup& group() { return *main.Control<TRadioGroup>("LibGroup"); }
  HWND radio(int i) { return backend.radioButton(group(), i); }
};

TEST_F(Win32BackendAccessibleTest, EveryControlHasTheRoleAndTheNameTheUserSees) {
  const struct {
    const char* control;
    LONG role;
    const char* name;
    bool described;
  } cases[] = {
      {"Button1", ROLE_SYSTEM_PUSHBUTTON, "Add library", false},
      {"Button2", ROLE_SYSTEM_PUSHBUTTON, "Make library active", false},
      {"SpeedButton1", ROLE_SYSTEM_PUSHBUTTON, "Help", false},
      {"SpeedButton2", ROLE_SYSTEM_LINK, "Molvane on the web", true},
      {"CheckListBox1", ROLE_SYSTEM_LIST, "Files to move", false},
      {"LibGroup", ROLE_SYSTEM_GROUPING, "Available libraries", false},
      {"GroupBox1", ROLE_SYSTEM_GROUPING, "Options", false},
      {"CheckBox1", ROLE_SYSTEM_CHECKBUTTON, "Overwrite library files when switching libraries", true},
      {"CheckBox2", ROLE_SYSTEM_CHECKBUTTON, "Copy contents of current library into new library", true},
      {"Label1", ROLE_SYSTEM_STATICTEXT, "Files to move", false},
  };
  // Each description must match the control's AccessibleDescription, so what a screen reader hears
  // comes from the form's data and not from the window.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const Read r = read(hwnd(c.control));
    EXPECT_EQ(r.role, c.role);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(!r.description.empty(), c.described) << r.description;
    EXPECT_EQ(r.description, main.FindControl(c.control)->AccessibleDescription());
  }
  // The name dialog's controls are found through dialogHwnd rather than hwnd.
  const Read edit = read(dialogHwnd("Edit1"));
  EXPECT_EQ(edit.role, ROLE_SYSTEM_TEXT);
  EXPECT_EQ(edit.name, "Library name");
  EXPECT_EQ(read(dialogHwnd("Button1")).name, "Cancel");
  // The lamp is decoration: hidden from a screen reader.
  EXPECT_TRUE(read(hwnd("Image1")).state & STATE_SYSTEM_INVISIBLE);
}

// An item's accessible name replaces only what is read aloud; a slot without an item reads as
// "<empty>".
TEST_F(Win32BackendAccessibleTest, SlotsSayTheirNameAndMarkAndAnnounceAChange) {
  group().SetItem(0, "Jazz");
  group().SetItemIndex(0);
  group().SetItemAccessibleName(0, "Jazz, active");
  Read r = read(radio(0));
  EXPECT_EQ(r.role, ROLE_SYSTEM_RADIOBUTTON);
  EXPECT_EQ(r.name, "Jazz, active");
  EXPECT_TRUE(r.state & STATE_SYSTEM_CHECKED);
  EXPECT_EQ(read(radio(1)).name, "<empty>");
  EXPECT_FALSE(read(radio(1)).state & STATE_SYSTEM_CHECKED);
  EXPECT_EQ(windowText(radio(0)), "Jazz") << "the label the user sees stays as it is";

  // The name's change reaches a screen reader listening for it.
  static std::vector<HWND> renamed;
  renamed.clear();
  // The callback is a lambda without captures so that it converts to a plain WINEVENTPROC, which
  // is why it records into the static vector. Out-of-context events reach this thread as messages.
  HWINEVENTHOOK hook = SetWinEventHook(
      EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
      [](HWINEVENTHOOK, DWORD, HWND w, LONG object, LONG child, DWORD, DWORD) {
        if (object == OBJID_CLIENT && child == CHILDID_SELF) renamed.push_back(w);
      },
      0, 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook);
  // Clearing slot 0's accessible name brings back its item text, as the last line checks.
  group().SetItemAccessibleName(0, "");
  group().SetItemAccessibleName(1, "Rock, active");
  // Pumps for up to 50 rounds of 10 ms, stopping as soon as both events have arrived.
  for (int i = 0; i < 50 && renamed.size() < 2; ++i) {
    pump();
    Sleep(10);
  }
  UnhookWinEvent(hook);
  // One event per renamed slot, in the order of the calls.
  EXPECT_EQ(renamed, (std::vector<HWND>{radio(0), radio(1)}));
  EXPECT_EQ(read(radio(0)).name, "Jazz");
}

TEST_F(Win32BackendAccessibleTest, RowsSayTheirTickAndLockedRowsCannotBeChanged) {
  fillList();
  // Child 1 is row 0, the locked row. It must be both checked and read-only, and it offers no
  // default action.
  const Read locked = read(hwnd("CheckListBox1"), 1);
  EXPECT_EQ(locked.role, ROLE_SYSTEM_LISTITEM);
  EXPECT_EQ(locked.name, "iTunes Library.itl");
  EXPECT_EQ(locked.state & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_READONLY),
            STATE_SYSTEM_CHECKED | STATE_SYSTEM_READONLY);
  EXPECT_EQ(locked.action, "");
  const Read free = read(hwnd("CheckListBox1"), 2);
  EXPECT_EQ(free.name, "Cover.jpg");
  EXPECT_FALSE(free.state & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_READONLY));
  EXPECT_EQ(free.action, "Check");

  // The default action on child 2 ticks row 1; on the locked child 1 it fails and row 0 stays
  // ticked.
  EXPECT_EQ(doDefault(hwnd("CheckListBox1"), 2), S_OK);
  EXPECT_TRUE(list().Checked(1));
  EXPECT_TRUE(read(hwnd("CheckListBox1"), 2).state & STATE_SYSTEM_CHECKED);
  EXPECT_NE(doDefault(hwnd("CheckListBox1"), 1), S_OK);
  EXPECT_TRUE(list().Checked(0)) << "a locked row stays ticked";
}

// The default action runs what the user's click runs, through the control.
TEST_F(Win32BackendAccessibleTest, TheDefaultActionRunsTheSameHandlerAsAClick) {
  int slotClicks = 0, optionClicks = 0, buttonClicks = 0, linkClicks = 0;
  group().OnClick = [&](TObject*) { ++slotClicks; };
  main.Control<TCheckBox>("CheckBox2")->OnClick = [&](TObject*) { ++optionClicks; };
  main.Control<TButton>("Button2")->OnClick = [&](TObject*) { ++buttonClicks; };
  main.Control<TSpeedButton>("SpeedButton2")->OnClick = [&](TObject*) { ++linkClicks; };
  // Shown and pumped first, so the windows exist before any action is sent to them.
  main.Show();
  pump();

  // Choosing slot 2 sets ItemIndex, fires the group's OnClick exactly once and leaves slot 2 as
  // the only checked radio.
  EXPECT_EQ(doDefault(radio(2)), S_OK);
  EXPECT_EQ(group().ItemIndex(), 2);
  EXPECT_EQ(slotClicks, 1);
  EXPECT_EQ(checkedRadios(), std::vector<int>{2});

  EXPECT_EQ(doDefault(hwnd("CheckBox2")), S_OK);
  EXPECT_TRUE(main.Control<TCheckBox>("CheckBox2")->Checked());
  EXPECT_EQ(optionClicks, 1);
  // Once the box is checked, its default action names the opposite step.
  EXPECT_EQ(read(hwnd("CheckBox2")).action, "Uncheck");

  EXPECT_EQ(doDefault(hwnd("Button2")), S_OK);
  EXPECT_EQ(buttonClicks, 1);
  EXPECT_EQ(doDefault(hwnd("SpeedButton2")), S_OK);
  EXPECT_EQ(linkClicks, 1);
}

// The progress window: the file being copied, how far the copy has come, and "Cancel".
TEST_F(Win32BackendAccessibleTest, TheProgressWindowReadsItsFileItsPositionAndCancel) {
  Win32ProgressDisplay progress;
  // With 1 MiB done out of a 4 MiB total, the bar's value reads 1/4 as "25%".
  progress.begin("Making library active", 4 * 1024 * 1024);
  progress.update("iTunes Library.itl", 1024 * 1024);
  HWND bar = FindWindowExA(progress.window(), nullptr, "msctls_progress32", nullptr);
  const Read position = read(bar);
  EXPECT_EQ(position.role, ROLE_SYSTEM_PROGRESSBAR);
  IAccessible* a = object(bar);
  ASSERT_TRUE(a);
  BSTR value = nullptr;
  EXPECT_EQ(a->get_accValue(childId(CHILDID_SELF), &value), S_OK);
  EXPECT_EQ(narrow(value), "25%");
  a->Release();
  // The first STATIC child carries the file's line, "Copying " followed by the file name.
  const Read file = read(FindWindowExA(progress.window(), nullptr, "STATIC", nullptr));
  EXPECT_EQ(file.role, ROLE_SYSTEM_STATICTEXT);
  EXPECT_EQ(file.name, "Copying iTunes Library.itl");
  const Read cancel = read(FindWindowExA(progress.window(), nullptr, "BUTTON", "Cancel"));
  EXPECT_EQ(cancel.role, ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(cancel.name, "Cancel");
  progress.end();
}

}  // namespace
