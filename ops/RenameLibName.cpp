/*
 * Drives the modal rename dialog. RenameLib records the slot, centres the form with TForm2's rule,
 * fills in and selects the current name, then waits in ShowModal. Enter in the edit box renames
 * through LibraryRenamer and sets ModalResult to mrOk. Escape or "Cancel" sets mrCancel instead.
 * Either way the form is hidden, and RenameLib compares ModalResult with mrOk to give its answer.
 */
#include "RenameLibName.h"

#include <memory>
#include <utility>

#include "LibraryRenamer.h"
#include "LibraryShortcuts.h"
#include "NewLibName.h"
#include "FailureReporter.h"
#include "controls/TApplication.h"
#include "controls/TRadioGroup.h"

TForm3::TForm3(TApplication& app, Globals& globals, MainView view, Services& services,
               LibraryLists& lists, StoreLibraryName storeName)
    : TForm(app, windowLayout("RenameLibName")),
      Label1(Control<TLabel>("Label1")),
      Edit1(Control<TEdit>("Edit1")),
      Button1(Control<TButton>("Button1")),
      g_(globals),
      v_(view),
      services_(services),
      lists_(lists),
      storeName_(std::move(storeName)) {
  Edit1->OnKeyDown = [this](TObject* s, std::uint16_t& k, TShiftState sh) { Accept(s, k, sh); };
  Button1->OnClick = [this](TObject* s) { Cancel(s); };
}

bool TForm3::RenameLib(TForm& mainForm, int slot) {
  // An out-of-range slot, such as -1 or LibCount, answers false without showing anything.
  if (slot < 0 || slot >= g_.LibCount) return false;
  slot_ = slot;
  ControlBackend& backend = Application().Backend();
  // The dialog is centred every time from both windows' current outer rectangles.
  const TRect at = TForm2::centredOver(backend.outerRect(mainForm), backend.outerRect(*this));
  backend.moveForm(*this, at.left, at.top);
  Edit1->SetText(v_.LibGroup.Item(slot));
  Edit1->SelectAll();
  SetActiveControl(Edit1);
  return ShowModal() == mrOk;
}

void TForm3::Accept(TObject* Sender, std::uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) {
    Cancel(Sender);
    return;
  }
  // Any other key is left for the edit box.
  if (Key != VK_RETURN) return;
  // A refusal or a failure is shown, and the dialog stays open with the text.
  std::unique_ptr<LibraryShortcuts> shortcuts;
  // With no shortcut service, the renamer gets a null pointer for shortcuts.
  if (services_.shortcuts)
    shortcuts = std::make_unique<LibraryShortcuts>(services_.files, *services_.shortcuts,
                                                   g_.MusicFolder, services_.commandStyle);
  // The answer is empty unless the shortcut could not follow the rename.
  const std::string notFollowed =
      LibraryRenamer(services_.files, g_, v_, lists_, storeName_, shortcuts.get())
          .rename(slot_, Edit1->Text());
  ModalResult = mrOk;
  Hide();
  // The library has its new name whatever its shortcuts did.
  if (!notFollowed.empty())
    Application().Reporter().showFailure(
        failureBoxText("The library was renamed, but its desktop shortcut could not follow: " +
                       notFollowed));
}

void TForm3::Cancel(TObject*) {
  // Gives the same answer as closing the window: RenameLib returns false.
  ModalResult = mrCancel;
  Hide();
}
