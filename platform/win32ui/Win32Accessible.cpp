/*
 * Gives screen readers objects for the program's controls and for windows of system classes, each
 * built over the window's standard accessible object. answer and answerAs handle WM_GETOBJECT for
 * the client area: handOver loads the assistive libraries once, makes the standard object, wraps
 * it and passes it on with LresultFromObject. The wrappers pass calls to the standard object
 * except where the control, found again through the backend on each call, answers better, as a
 * check list's rows do as children numbered from 1. Announcer remembers the last text told per
 * window, child and event, and raises a WinEvent only when it changes.
 */
#include "Win32Accessible.h"

#include <commctrl.h>
#include <oleacc.h>

#include <string>

#include "Win32Backend.h"
#include "controls/TCheckBox.h"
#include "controls/TCheckListBox.h"
#include "controls/TEdit.h"
#include "controls/TRadioGroup.h"

namespace Win32Accessible {

const IID kIID_IAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

}  // namespace Win32Accessible

namespace {

using Win32Accessible::kIID_IAccessible;

// What only a screen reader needs (oleacc.dll, and oleaut32.dll for its strings), loaded when one
// first asks for a window's object: a start with no assistive technology loads neither.
struct AssistiveLibraries {
  // Taken from the libraries at run time; any null one makes loaded() false, and every caller then
  // gives up.
  decltype(&CreateStdAccessibleObject) createStandard = nullptr;
  decltype(&LresultFromObject) handToReader = nullptr;
  decltype(&SysAllocStringLen) allocateString = nullptr;

  bool loaded() const { return createStandard && handToReader && allocateString; }

  // Loaded by the first call only; a failed load is kept as well, so it is not tried again.
  static const AssistiveLibraries& get() {
    static const AssistiveLibraries libraries = load();
    return libraries;
  }

private:
  static AssistiveLibraries load() {
    AssistiveLibraries l;
    // Searched in the system directory only, not in the program's or the current directory.
    const HMODULE oleacc = LoadLibraryExA("oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const HMODULE oleaut = LoadLibraryExA("oleaut32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Either library missing leaves every pointer null. The module handles are not freed here, so
    // the pointers stay usable for as long as the static holds them.
    if (!oleacc || !oleaut) return l;
    l.createStandard = reinterpret_cast<decltype(&CreateStdAccessibleObject)>(
        reinterpret_cast<void*>(GetProcAddress(oleacc, "CreateStdAccessibleObject")));
    l.handToReader = reinterpret_cast<decltype(&LresultFromObject)>(
        reinterpret_cast<void*>(GetProcAddress(oleacc, "LresultFromObject")));
    l.allocateString = reinterpret_cast<decltype(&SysAllocStringLen)>(
        reinterpret_cast<void*>(GetProcAddress(oleaut, "SysAllocStringLen")));
    return l;
  }
};

// Converts the code-page text to a BSTR of exactly the wide length, measured by the first
// conversion and filled by the second; SysAllocStringLen makes it one the reader can free. An
// empty text gives a null BSTR.
BSTR bstr(const std::string& text) {
  if (text.empty()) return nullptr;
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // Only objects handed over by handOver ask for strings, so the libraries are there.
  BSTR out = AssistiveLibraries::get().allocateString(nullptr, static_cast<UINT>(length));
  if (out) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out, length);
  return out;
}

// A string answer: S_FALSE for none, as MSAA has it.
HRESULT give(const std::string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = bstr(text);
  // An empty text arrives here as a null BSTR, so a blank name, value or description answers
  // S_FALSE with no string.
  return *out ? S_OK : S_FALSE;
}

// Answers a number as a VT_I4 VARIANT, the form that roles, states and child ids take; the VARIANT
// is cleared first so that no stale field is left in it.
HRESULT give(LONG value, VARIANT* out) {
  if (!out) return E_POINTER;
  *out = VARIANT{};
  out->vt = VT_I4;
  out->lVal = value;
  return S_OK;
}

// Whether a call is about the window's object itself rather than one of its children; a child id
// of any type other than VT_I4 is never self.
bool isSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// A window's standard object, every call passed on to it; what derives from it answers where
// it knows better.
class StandardAccessible : public IAccessible {
public:
  // Takes over the caller's reference on standard: it is released once, when this object's own
  // count reaches zero.
  StandardAccessible(HWND window, IAccessible* standard) : window_(window), standard_(standard) {}
  virtual ~StandardAccessible() = default;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // Answers as itself for these three, so that a reader asking again keeps talking to this
    // wrapper rather than to the standard object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, kIID_IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    // Anything else the standard object offers (navigation's enumerations among them).
    return standard_->QueryInterface(riid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  // At zero the wrapped standard object is released and this object deleted; the count starts at
  // one for its creator's reference.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) {
      standard_->Release();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  // IDispatch: screen readers call the interface itself.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    // Zero type infos: a dispatch client has nothing to look names up in, and the IDispatch calls
    // below fail with E_NOTIMPL.
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return standard_->get_accChildCount(count); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return standard_->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override { return standard_->get_accName(child, out); }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
    return standard_->get_accValue(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
    return standard_->get_accDescription(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override { return standard_->get_accRole(child, out); }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
    return standard_->get_accState(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override { return standard_->get_accHelp(child, out); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
    return standard_->get_accKeyboardShortcut(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override { return standard_->get_accFocus(out); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override { return standard_->get_accSelection(out); }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
    return standard_->get_accDefaultAction(child, out);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return standard_->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* width, LONG* height, VARIANT child) override {
    return standard_->accLocation(x, y, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* out) override {
    return standard_->accHitTest(x, y, out);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return standard_->accDoDefaultAction(child); }
  // Names and values cannot be set through the reader.
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

protected:
  // Starts at one: the reference handOver holds and gives up after passing the object on.
  LONG refs_ = 1;
  HWND window_;
  // Owned by this object: released only when its count reaches zero.
  IAccessible* standard_;
};

// The standard object of a control's window, answering for the control where the control
// knows better. Every call finds the control again from the window: one that has gone answers
// that it is no longer there.
class ControlAccessible final : public StandardAccessible {
public:
  // Keeps only a reference to the backend, which must outlive every object a reader may still
  // hold.
  ControlAccessible(const Win32Backend& backend, HWND window, IAccessible* standard)
      : StandardAccessible(window, standard), backend_(backend) {}

  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    // A check list reports one child per row; any other control keeps the standard count.
    if (TCheckListBox* list = checkList()) {
      if (!count) return E_POINTER;
      *count = list->Count();
      return S_OK;
    }
    return standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    // Rows are children by id only: S_FALSE with a null pointer tells the reader to ask this
    // object, with the id, about the row.
    if (row(child) >= 0) {
      // A row is a simple element of the list, not an object of its own.
      if (out) *out = nullptr;
      return S_FALSE;
    }
    return standard_->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    // Each call looks the control up afresh and answers E_FAIL once the window or its control is
    // gone.
    TControl* c = control();
    if (!c) return E_FAIL;
    // Order matters: a row's name is the list's item (child 3 is Item(2)); a child that is neither
    // a row nor self goes to the standard object; a radio button's window takes its item's name
    // from the group.
    if (const int r = row(child); r >= 0) return give(checkList()->Item(r), out);
    if (!isSelf(child)) return standard_->get_accName(child, out);
    if (const int i = item(); i >= 0) return give(static_cast<TRadioGroup&>(*c).ItemAccessibleName(i), out);
    return give(c->AccessibleName(), out);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
    TControl* c = control();
    if (!c) return E_FAIL;
    // Only an edit has a value of its own, its text; a row's value is empty, which gives S_FALSE.
    if (isSelf(child) && c->Kind() == "TEdit") return give(static_cast<TEdit&>(*c).Text(), out);
    if (row(child) >= 0) return give(std::string(), out);
    return standard_->get_accValue(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
    TControl* c = control();
    if (!c) return E_FAIL;
    // Self: the control's description, or for a radio button's window its item's description; a
    // row has none.
    if (isSelf(child) && item() < 0) return give(c->AccessibleDescription(), out);
    if (const int i = item(); isSelf(child) && i >= 0)
      return give(static_cast<TRadioGroup&>(*c).ItemDescription(i), out);
    if (isSelf(child) || row(child) >= 0) return give(std::string(), out);
    return standard_->get_accDescription(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
    TControl* c = control();
    if (!c) return E_FAIL;
    // Rows are list items; the window itself takes the role roleOf derives from the control.
    if (row(child) >= 0) return give(ROLE_SYSTEM_LISTITEM, out);
    if (!isSelf(child)) return standard_->get_accRole(child, out);
    return give(roleOf(*c), out);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
    TControl* c = control();
    if (!c) return E_FAIL;
    if (const int r = row(child); r >= 0) return give(rowState(r), out);
    if (!isSelf(child)) return standard_->get_accState(child, out);
    LONG state = 0;
    VARIANT own;
    // Cleared so that a failing call leaves the VARIANT empty and no number is read from it.
    own = VARIANT{};
    if (SUCCEEDED(standard_->get_accState(child, &own)) && own.vt == VT_I4) state = own.lVal;
    // The standard object knows the window: focus, visibility, whether it takes input. What it
    // shows is the control's.
    state &= ~(STATE_SYSTEM_CHECKED | STATE_SYSTEM_READONLY);
    // The control's own marks are then added: a checked box, the chosen radio button, read-only
    // labels and links.
    const std::string& kind = c->Kind();
    if (kind == "TCheckBox" && static_cast<TCheckBox&>(*c).Checked()) state |= STATE_SYSTEM_CHECKED;
    // A radio button's window is checked when its index is the group's chosen one, for example
    // item 2 while ItemIndex() is 2.
    if (const int i = item(); i >= 0 && static_cast<TRadioGroup&>(*c).ItemIndex() == i) state |= STATE_SYSTEM_CHECKED;
    if (kind == "TLabel") state |= STATE_SYSTEM_READONLY;
    if (c->AccessibleRole() == TAccessibleRole::arLink) state |= STATE_SYSTEM_LINKED;
    // Decoration: what it shows, the slots' names say.
    if (c->AccessibleRole() == TAccessibleRole::arDecoration) state |= STATE_SYSTEM_INVISIBLE;
    return give(state, out);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
    // The focus inside the list is its selected row, ItemIndex 0 being child 1, but only while the
    // list window holds the keyboard focus.
    if (TCheckListBox* list = checkList(); list && GetFocus() == window_ && list->ItemIndex() >= 0)
      return give(list->ItemIndex() + 1, out);
    return standard_->get_accFocus(out);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
    // The selection is the selected row even without focus; with no selection (-1) the standard
    // object answers.
    if (TCheckListBox* list = checkList(); list && list->ItemIndex() >= 0) return give(list->ItemIndex() + 1, out);
    return standard_->get_accSelection(out);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
    TControl* c = control();
    if (!c) return E_FAIL;
    // A row's action is the opposite of its tick; a locked row has none, so an empty answer.
    if (const int r = row(child); r >= 0) {
      const TCheckListBox& list = *checkList();
      if (!list.ItemEnabled(r)) return give(std::string(), out);
      return give(list.Checked(r) ? "Uncheck" : "Check", out);
    }
    if (!isSelf(child)) return standard_->get_accDefaultAction(child, out);
    const std::string& kind = c->Kind();
    if (kind == "TButton") return give("Press", out);
    // A speed button shown as a link jumps; otherwise it is pressed.
    if (kind == "TSpeedButton") return give(c->AccessibleRole() == TAccessibleRole::arLink ? "Jump" : "Press", out);
    if (kind == "TCheckBox") return give(static_cast<TCheckBox&>(*c).Checked() ? "Uncheck" : "Check", out);
    // A radio button's window: its action checks it.
    if (item() >= 0) return give("Check", out);
    return give(std::string(), out);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* width, LONG* height, VARIANT child) override {
    // The row's box comes from the list box in client coordinates and is mapped to the screen,
    // where MSAA locations are given; the RECT's two corners are mapped as two points.
    if (const int r = row(child); r >= 0) {
      RECT box{};
      if (SendMessageA(window_, LB_GETITEMRECT, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&box)) == LB_ERR)
        return E_FAIL;
      MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&box), 2);
      *x = box.left;
      *y = box.top;
      *width = box.right - box.left;
      *height = box.bottom - box.top;
      return S_OK;
    }
    return standard_->accLocation(x, y, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* out) override {
    if (TCheckListBox* list = checkList()) {
      // From screen to list client coordinates. LB_ITEMFROMPOINT answers the nearest row in the
      // low word and 1 in the high word when the point lies outside the client area; row 4 then
      // becomes child 5.
      POINT at{x, y};
      ScreenToClient(window_, &at);
      const LRESULT hit = SendMessageA(window_, LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y));
      if (HIWORD(hit) == 0 && static_cast<int>(LOWORD(hit)) < list->Count())
        return give(static_cast<LONG>(LOWORD(hit)) + 1, out);
    }
    return standard_->accHitTest(x, y, out);
  }
  // What a click or the space bar does, through the same messages: BM_CLICK makes the button's
  // own BN_CLICKED; a row is toggled as a click on its box toggles it.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    TControl* c = control();
    if (!c) return E_FAIL;
    if (const int r = row(child); r >= 0) {
      TCheckListBox& list = *checkList();
      // A locked row refuses the action as one it does not have.
      if (!list.ItemEnabled(r)) return DISP_E_MEMBERNOTFOUND;
      list.userToggle(r);
      return S_OK;
    }
    if (!isSelf(child)) return standard_->accDoDefaultAction(child);
    const std::string& kind = c->Kind();
    if (kind == "TButton" || kind == "TSpeedButton" || kind == "TCheckBox" || item() >= 0) {
      // A disabled window takes no click. The click is posted, not sent, so the reader's call does
      // not wait for what it starts.
      if (!IsWindowEnabled(window_)) return E_FAIL;
      PostMessageA(window_, BM_CLICK, 0, 0);
      return S_OK;
    }
    // Any other control has no default action.
    return DISP_E_MEMBERNOTFOUND;
  }

private:
  // Null once the window is destroyed or the backend maps no control to it; every method that
  // reads the control goes through here.
  TControl* control() const { return IsWindow(window_) ? backend_.controlOf(window_) : nullptr; }
  // The item of a radio group whose button this window is; -1 for any other window.
  int item() const {
    // The index is found by comparing each button's window with this one: in a group of three
    // whose second button is this window, 1.
    TControl* c = control();
    if (!c || c->Kind() != "TRadioGroup") return -1;
    auto& group = static_cast<TRadioGroup&>(*c);
    for (int i = 0; i < group.Count(); ++i)
      if (backend_.radioButton(group, i) == window_) return i;
    return -1;
  }
  TCheckListBox* checkList() const {
    TControl* c = control();
    return c && c->Kind() == "TCheckListBox" ? static_cast<TCheckListBox*>(c) : nullptr;
  }
  // The list's row a child id names (ids count from 1); -1 for none.
  int row(const VARIANT& child) const {
    TCheckListBox* list = checkList();
    // Ids outside 1..Count, or not VT_I4, name no row: both child 0 (self) and child 5 of a
    // four-row list give -1.
    if (!list || child.vt != VT_I4 || child.lVal < 1 || child.lVal > list->Count()) return -1;
    return child.lVal - 1;
  }
  // The control's accessible role (link, decoration) decides first, then its kind; a kind not
  // listed is a plain client.
  LONG roleOf(const TControl& c) const {
    const std::string& kind = c.Kind();
    if (c.AccessibleRole() == TAccessibleRole::arLink) return ROLE_SYSTEM_LINK;
    if (c.AccessibleRole() == TAccessibleRole::arDecoration) return ROLE_SYSTEM_GRAPHIC;
    if (kind == "TButton" || kind == "TSpeedButton") return ROLE_SYSTEM_PUSHBUTTON;
    if (kind == "TCheckBox") return ROLE_SYSTEM_CHECKBUTTON;
    // The group's own window is a grouping, each of its buttons' windows a radio button.
    if (kind == "TRadioGroup") return item() >= 0 ? ROLE_SYSTEM_RADIOBUTTON : ROLE_SYSTEM_GROUPING;
    if (kind == "TGroupBox") return ROLE_SYSTEM_GROUPING;
    if (kind == "TCheckListBox") return ROLE_SYSTEM_LIST;
    if (kind == "TEdit") return ROLE_SYSTEM_TEXT;
    if (kind == "TLabel") return ROLE_SYSTEM_STATICTEXT;
    return ROLE_SYSTEM_CLIENT;
  }
  LONG rowState(int r) const {
    const TCheckListBox& list = *checkList();
    // Every row can take focus and be selected; only the selected row is marked selected, and
    // focused as well while the list has the focus.
    LONG state = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
    if (list.ItemIndex() == r) {
      state |= STATE_SYSTEM_SELECTED;
      if (GetFocus() == window_) state |= STATE_SYSTEM_FOCUSED;
    }
    if (list.Checked(r)) state |= STATE_SYSTEM_CHECKED;
    // A locked row is ticked for good: shown greyed, and its tick cannot be changed.
    if (!list.ItemEnabled(r)) state |= STATE_SYSTEM_READONLY;
    return state;
  }

  const Win32Backend& backend_;
};

// A window of the system's own classes, which Wine reads with the role "client" only: its
// standard object with the role it has, its text as its name, and a progress bar's position as
// its value.
class SystemClassAccessible final : public StandardAccessible {
public:
  // role is the one given to readAs for this window.
  SystemClassAccessible(HWND window, IAccessible* standard, LONG role)
      : StandardAccessible(window, standard), role_(role) {}

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
    return isSelf(child) ? give(role_, out) : standard_->get_accRole(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    // A progress bar's name stays the standard one; for any other window its text, up to 511
    // characters, is the name.
    if (!isSelf(child) || role_ == ROLE_SYSTEM_PROGRESSBAR) return standard_->get_accName(child, out);
    char text[512] = {};
    GetWindowTextA(window_, text, sizeof text);
    return give(text, out);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
    if (!isSelf(child) || role_ != ROLE_SYSTEM_PROGRESSBAR) return standard_->get_accValue(child, out);
    // Percent of the range's upper end, which PBM_GETRANGE with FALSE answers: position 30 of 120
    // gives "25%"; an upper end of 0 gives "0%" rather than a division by zero.
    const auto at = static_cast<long long>(SendMessageA(window_, PBM_GETPOS, 0, 0));
    const auto top = static_cast<long long>(SendMessageA(window_, PBM_GETRANGE, FALSE, 0));
    return give(std::to_string(top > 0 ? at * 100 / top : 0) + "%", out);
  }

private:
  LONG role_;
};

}  // namespace

namespace Win32Accessible {

namespace {

// Hands the object made over the window's standard one to the screen reader; 0 when there is
// none to make it over.
template <class Make>
LRESULT handOver(HWND window, WPARAM wParam, Make make) {
  // The object goes to the screen reader through COM, which this thread may not have started.
  static const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  (void)com;
  const AssistiveLibraries& libraries = AssistiveLibraries::get();
  // Without the libraries no object is made and 0 is answered.
  if (!libraries.loaded()) return 0;
  IAccessible* standard = nullptr;
  // The standard object of the client area, the only object id this file answers.
  if (FAILED(libraries.createStandard(window, OBJID_CLIENT, kIID_IAccessible,
                                      reinterpret_cast<void**>(&standard))) ||
      !standard)
    return 0;
  // make takes over the reference on standard; the wrapper it returns starts with one reference.
  IAccessible* own = make(standard);
  const LRESULT result = libraries.handToReader(kIID_IAccessible, wParam, own);
  // LresultFromObject keeps its own reference when it succeeds, so the creator's one is dropped
  // here; had it failed, this release destroys the wrapper and the standard object with it.
  own->Release();
  return result;
}

}  // namespace

LRESULT answer(const Win32Backend& backend, HWND window, WPARAM wParam, LPARAM lParam) {
  // Only the client area of a window the backend maps to a control; anything else answers 0,
  // meaning no object was made.
  if (static_cast<LONG>(lParam) != OBJID_CLIENT || !backend.controlOf(window)) return 0;
  return handOver(window, wParam,
                  [&](IAccessible* standard) { return new ControlAccessible(backend, window, standard); });
}

// For windows of system classes, with the role readAs gave; other object ids answer 0.
LRESULT answerAs(HWND window, LONG role, WPARAM wParam, LPARAM lParam) {
  if (static_cast<LONG>(lParam) != OBJID_CLIENT) return 0;
  return handOver(window, wParam,
                  [&](IAccessible* standard) { return new SystemClassAccessible(window, standard, role); });
}

// The first text seen for a window, child and event is only remembered: a box first seen unchecked
// stores "", and a later "checked" raises EVENT_OBJECT_STATECHANGE. quietly updates the memory
// without an event. Answers whether the text changed.
bool Announcer::tell(HWND window, LONG child, DWORD event, const std::string& now, bool quietly) {
  auto [at, added] = told_.try_emplace({window, child, event}, now);
  if (added || at->second == now) return false;
  at->second = now;
  if (!quietly) NotifyWinEvent(event, window, OBJID_CLIENT, child);
  return true;
}

void Announcer::controlChanged(const Win32Backend& backend, TControl& control) {
  const std::string& kind = control.Kind();
  HWND window = backend.windowOf(control);
  if (!window) return;
  // A radio group is told per button window, since each button is an accessible object of its own.
  if (kind == "TRadioGroup") {
    auto& group = static_cast<TRadioGroup&>(control);
    for (int i = 0; i < group.Count(); ++i) {
      HWND radio = backend.radioButton(group, i);
      tell(radio, CHILDID_SELF, EVENT_OBJECT_NAMECHANGE, group.ItemAccessibleName(i));
      tell(radio, CHILDID_SELF, EVENT_OBJECT_DESCRIPTIONCHANGE, group.ItemDescription(i));
      tell(radio, CHILDID_SELF, EVENT_OBJECT_STATECHANGE, group.ItemIndex() == i ? "checked" : "");
    }
  } else if (kind == "TCheckBox") {
    tell(window, CHILDID_SELF, EVENT_OBJECT_STATECHANGE, static_cast<TCheckBox&>(control).Checked() ? "checked" : "");
  } else if (kind == "TCheckListBox") {
    auto& list = static_cast<TCheckListBox&>(control);
    std::string rows;
    // The rows' texts joined with line ends stand for the list as a whole, so adding, removing or
    // renaming a row is a reorder.
    for (const auto& entry : list.Items()) rows += entry.text + '\n';
    // New rows are a new list; otherwise each row whose tick changed says so.
    const bool newRows = tell(window, CHILDID_SELF, EVENT_OBJECT_REORDER, rows);
    // After a reorder the ticks are stored quietly, so a reader re-reads the list rather than
    // hearing one change per row.
    for (int r = 0; r < list.Count(); ++r)
      tell(window, r + 1, EVENT_OBJECT_STATECHANGE, list.Checked(r) ? "checked" : "", newRows);
  }
  // A radio group's name and description are told per button above, not for its own window.
  if (kind != "TRadioGroup") {
    tell(window, CHILDID_SELF, EVENT_OBJECT_NAMECHANGE, control.AccessibleName());
    tell(window, CHILDID_SELF, EVENT_OBJECT_DESCRIPTIONCHANGE, control.AccessibleDescription());
  }
}

}  // namespace Win32Accessible

namespace {

// Installed by readAs, with the role carried in the subclass's reference data; anything not
// answered goes on to the window's own procedure.
LRESULT CALLBACK systemClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR role) {
  if (message == WM_GETOBJECT)
    if (const LRESULT answered = Win32Accessible::answerAs(window, static_cast<LONG>(role), wParam, lParam))
      return answered;
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

void Win32Accessible::readAs(HWND window, LONG role) {
  // Subclass id 1 with this procedure: calling again for the same window replaces the role rather
  // than adding a second subclass.
  SetWindowSubclass(window, systemClassProc, 1, static_cast<DWORD_PTR>(role));
}
