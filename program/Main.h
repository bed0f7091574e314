#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CommandOutcome.h"
#include "CommandLine.h"
#include "Globals.h"
#include "LibraryLists.h"
#include "Services.h"
#include "controls/TApplication.h"
#include "controls/TButton.h"
#include "controls/TCheckBox.h"
#include "controls/TCheckListBox.h"
#include "controls/TForm.h"
#include "controls/TGroupBox.h"
#include "controls/TImage.h"
#include "controls/TLabel.h"
#include "controls/TRadioGroup.h"
#include "controls/TSpeedButton.h"

class LibraryShortcuts;
class TForm2;
class TForm3;
struct TMenuItem;

// The main window (the unit Main): its controls are the program's working data, and its
// handlers are the user's commands.
class TForm1 : public TForm {
public:
  TForm1(TApplication& app, Services& services);
  ~TForm1() override;

  TLabel* Label1;                 // the heading "Files to move"
  TCheckListBox* CheckListBox1;   // the file list: the files a switch moves, ticked
  TLabel* Label2;                 // the heading "Available libraries"
  TRadioGroup* LibGroup;          // the library list: five slots, the selection being looked at
  TImage* Image1;                 // the lamp beside the active library's slot
  TButton* Button1;               // "Add library"
  TButton* Button2;               // "Make library active"
  TSpeedButton* SpeedButton1;     // the help button
  TSpeedButton* SpeedButton2;     // the link to Molvane's web site
  TGroupBox* GroupBox1;           // the frame of the options
  TLabel* Label3;                 // the options' heading "Options", drawn over the frame
  TCheckBox* CheckBox1;           // "Overwrite library files when switching libraries"
  TCheckBox* CheckBox2;           // "Copy contents of current library into new library"

  // The name dialog ("Library name") to use; without one, it is made when "Add library" first
  // asks for it.
  void SetNameDialog(TForm2* dialog) { Form2 = dialog; }

  void FormCreate(TObject* Sender);
  // The first start's seeding of the active library from the iTunes folder, making its folder
  // when it is missing. Says why when it cannot, and then answers false: the next start seeds.
  bool SeedFirstLibrary();
  void FindLibs();
  void LibGroupClick(TObject* Sender);
  // "Make library active" on the selected slot (to run it on another, select that slot first:
  // LibGroup->SetItemIndex lists its files, as a click does). While iTunes runs it asks to quit
  // it, switch, and start it again. Every question, the progress and every message show as
  // for the button, a raised failure included, so a caller outside the window (the command
  // line) learns how it ended from the answer alone.
  CommandOutcome MakeLibActive(TObject* Sender);
  // "Make active and start iTunes": the same, then iTunes is started whether it ran before or
  // not. On the active library it only starts iTunes, unless "Overwrite library files when
  // switching libraries" is ticked: then the library is saved as "Make library active" does.
  CommandOutcome MakeActiveAndStartITunes(TObject* Sender);
  void CreateNewLib(TObject* Sender);
  void SettingsClick(TObject* Sender);
  void ShowHelp(TObject* Sender);
  void ZarnetHyperLink(TObject* Sender);

  // The library list's context menu and keys: a right-click selects the slot first; the Menu
  // key and Shift+F10 open the menu for the selected slot; F2 renames, Delete removes.
  void LibGroupContextPopup(TObject* Sender, int X, int Y);
  void LibGroupKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  // The menu's items for a slot, greyed where they cannot apply: for an empty slot all but
  // the undo.
  std::vector<TMenuItem> LibGroupMenu(int slot);
  // The commands of the menu, each on the selected slot.
  void RenameLib(TObject* Sender);
  void RemoveLib(TObject* Sender);
  void OpenLibFolder(TObject* Sender);
  void CreateShortcut(TObject* Sender);
  void UndoLastSwitch(TObject* Sender);
  // "Add library from folder...": the folder picker, then the name dialog for its library;
  // with no slot free, the same refusal as adding.
  void AddLibFromFolder(TObject* Sender);
  // "Export library...": the folder picker, then a new folder of the library's in it.
  void ExportLib(TObject* Sender);
  // A folder, or a library's "iTunes Library.itl", dropped onto the window: brought in as
  // "Add library from folder..." brings it in.
  void FormDropFiles(TObject* Sender, const std::vector<std::string>& Paths);

  // Tells a screen reader what the lamp shows: the slot it stands beside is the active library
  // ("Lib 2, active") when Molvane knows which library that is, and a slot without a library is
  // no library. Runs after every handler, so it follows the lamp however it moved; so too
  // each library's description (its tooltip), read from its library file's header, which a
  // switch, an undo or an add may have changed.
  void NameSlots();
  static constexpr const char* kActiveSlotSuffix = ", active";
  static constexpr const char* kEmptySlotName = "Empty slot";
  // The command line's request, in this window as if the user had asked for it here: the
  // library is found by name as Windows compares names, its slot selected as by a click, and
  // made active as by "Make library active" (with /start-itunes, as by "Make active and start
  // iTunes"). Answers the program's exit code (CommandLine).
  // Runs inside the application's userCommand, which shows what it raises.
  int RunCommand(const CommandLine::Request& request);

  Globals& globals() { return globals_; }
  LibraryLists& lists() { return lists_; }
  MainView view();

private:
  Services& services_;
  Globals globals_;
  LibraryLists lists_;
  TForm2* Form2 = nullptr;  // the name dialog of "Add library"
  // The rename dialog, made when it is first needed.
  TForm3* Form3 = nullptr;
  // Whether the selected slot holds a library.
  bool LibrarySelected() const;
  // The switch of the selected slot, its raised failure shown here.
  CommandOutcome Activate(bool startITunes);
  // The shortcuts of the user's desktop, for the music folder; null when there are none.
  std::unique_ptr<LibraryShortcuts> Shortcuts();
  // The folder chosen or dropped: its checks, then the name dialog.
  void BringInFolder(const std::string& folder);
  // The name dialog, made the first time it is asked for.
  TForm2& NameDialog();
};

// A command from outside the window, run as a user's own in it (TApplication::userCommand): the
// program's exit code, or CommandLine::kBusy while main is not there yet or is busy.
int runCommand(TApplication& app, TForm1* main, const CommandLine::Request& request);
// What the running copy answers a request that a later start handed it: its window comes to the
// front, and the request is run; a line that is no request is a bad command line.
int answerHandedRequest(TApplication& app, TForm1* main, const std::string& line);
// Runs the program's message loop; a copy started for a command does it once its window shows,
// then ends. Answers the program's exit code.
int runProgram(TApplication& app, TForm1* main, const CommandLine::Request& request);
