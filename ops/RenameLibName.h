#pragma once

#include "Globals.h"
#include "LibraryLists.h"
#include "LibrarySwitch.h"
#include "MainView.h"
#include "Services.h"
#include "controls/TButton.h"
#include "controls/TEdit.h"
#include "controls/TForm.h"
#include "controls/TLabel.h"

// The modal dialog "Rename library", laid out as the name dialog: the library's current name
// in the edit box, all of it selected. Enter renames (or says why it cannot and stays open);
// Escape, "Cancel" and closing the window cancel.
class TForm3 : public TForm {
public:
  TForm3(TApplication& app, Globals& globals, MainView view, Services& services,
         LibraryLists& lists, StoreLibraryName storeName);

  TLabel* Label1;   // "Library name:"
  TEdit* Edit1;     // the name typed
  TButton* Button1; // "Cancel"

  // Asks for a new name of the slot's library, modal, centred over mainForm each time;
  // answers whether the library was renamed.
  bool RenameLib(TForm& mainForm, int slot);
  // Key-down in Edit1: Enter renames, Escape cancels.
  void Accept(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void Cancel(TObject* Sender);

private:
  Globals& g_;
  MainView v_;
  Services& services_;
  LibraryLists& lists_;
  StoreLibraryName storeName_;
  int slot_ = -1;
};
