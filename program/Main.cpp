/*
 * The main window binds controls found by name in the "Main" layout to its handlers. At creation
 * it reads the settings store and the user's folders, recovers an interrupted switch, lists files
 * and libraries and seeds a first library. A command may come from a button, the group's context
 * menu, a key, a drop or a command line. Each one builds its helper (remover, exporter, importer,
 * undo) per call over the shared globals_, view() and services_. The free functions at the end run
 * a command-line request inside the application's message loop, or answer one handed in later.
 */
#include "Main.h"

#include "ActiveLibraryRecord.h"
#include "ActiveLibraryStore.h"
#include "ITunesCheck.h"
#include "LibraryAdder.h"
#include "LibraryDescription.h"
#include "LibraryExporter.h"
#include "LibraryFiles.h"
#include "LibraryImport.h"
#include "LibraryNames.h"
#include "LibraryRemover.h"
#include "LibraryShortcuts.h"
#include "Locations.h"
#include "MakeLibActive.h"
#include "MusicFolderChoice.h"
#include "NewLibName.h"
#include "OpenLibraryFolder.h"
#include "Options.h"
#include "Quoted.h"
#include "RenameLibName.h"
#include "StartupRecovery.h"
#include "SwitchUndo.h"
#include "controls/ControlBackend.h"

namespace {

// The context menu's items, in order: the selected library's commands, then adding one from a
// folder, then undo.
enum LibGroupCommand {
  // Each value is the index of its entry in the list LibGroupMenu returns, separators included, so
  // the two must change together; the switch in LibGroupContextPopup depends on this.
  kMakeActive,
  kMakeActiveAndStartITunes,
  kRename,
  kRemove,
  kOpenFolder,
  kExport,
  kCreateShortcut,
  kSeparator,
  kAddFromFolder,
  kUndoSeparator,
  kUndo,
};

}  // namespace

// Members are initialized in declaration order, and lists_ is given view(), which dereferences the
// control members, so those must be declared before lists_.
TForm1::TForm1(TApplication& app, Services& services)
    : TForm(app, windowLayout("Main")),
      Label1(Control<TLabel>("Label1")),
      CheckListBox1(Control<TCheckListBox>("CheckListBox1")),
      Label2(Control<TLabel>("Label2")),
      LibGroup(Control<TRadioGroup>("LibGroup")),
      Image1(Control<TImage>("Image1")),
      Button1(Control<TButton>("Button1")),
      Button2(Control<TButton>("Button2")),
      SpeedButton1(Control<TSpeedButton>("SpeedButton1")),
      SpeedButton2(Control<TSpeedButton>("SpeedButton2")),
      GroupBox1(Control<TGroupBox>("GroupBox1")),
      Label3(Control<TLabel>("Label3")),
      CheckBox1(Control<TCheckBox>("CheckBox1")),
      CheckBox2(Control<TCheckBox>("CheckBox2")),
      services_(services),
      lists_(services.files, globals_, view()) {
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnDropFiles = [this](TObject* s, const std::vector<std::string>& paths) { FormDropFiles(s, paths); };
  LibGroup->OnClick = [this](TObject* s) { LibGroupClick(s); };
  LibGroup->OnContextPopup = [this](TObject* s, int x, int y) { LibGroupContextPopup(s, x, y); };
  LibGroup->OnKeyDown = [this](TObject* s, std::uint16_t& k, TShiftState sh) {
    LibGroupKeyDown(s, k, sh);
  };
  Button1->OnClick = [this](TObject* s) { CreateNewLib(s); };
  Button2->OnClick = [this](TObject* s) { MakeLibActive(s); };
  SpeedButton1->OnClick = [this](TObject* s) { ShowHelp(s); };
  SpeedButton2->OnClick = [this](TObject* s) { ZarnetHyperLink(s); };
  CheckBox1->OnClick = [this](TObject* s) { SettingsClick(s); };
  CheckBox2->OnClick = [this](TObject* s) { SettingsClick(s); };
  // NameSlots runs whenever the application goes idle, so the slots' accessible names and
  // descriptions follow whatever a command changed without each command calling it.
  app.OnIdle = [this](TObject*) { NameSlots(); };
}

TForm1::~TForm1() = default;

// A fresh bundle of references to the five controls the helpers work on; it holds no state of its
// own.
MainView TForm1::view() { return {*LibGroup, *CheckListBox1, *Image1, *CheckBox1, *CheckBox2}; }

void TForm1::FormCreate(TObject*) {
  Globals& g = globals_;
  // The registry wrapper lives in globals_, so helpers reached through it share one; it is made
  // first because every read below goes through it.
  g.Reg = std::make_unique<TRegistry>(services_.registry);
  TRegistry& reg = *g.Reg;
  // A settings store that cannot be read says why before anything fails for want of it; start-up
  // then goes on as without it.
  if (const std::string why = services_.registry.whyUnusable(reg::kLocalMachine); !why.empty())
    Application().Reporter().showFailure(failureBoxText(why));

  // The home drive and path come from the current user's volatile environment key; the settings
  // key is opened later, under the local machine.
  reg.SetRootKey(reg::kCurrentUser);
  reg.OpenKey(Locations::kVolatileEnvironment);
  const std::string drive = reg.ReadString("HOMEDRIVE");
  const std::string path = reg.ReadString("HOMEPATH");
  // The folder is chosen from two candidates, the one built from the home drive and path and the
  // system's music folder. The places looked at are kept for the message shown when no library
  // files are found.
  const MusicFolderChoice music = chooseMusicFolder(
      {Locations::musicFolder(drive, path), services_.systemMusicFolder}, services_.files);
  g.MusicFolder = music.folder;
  g.MusicFoldersLookedAt = music.lookedAt;
  // Recovery runs before the files are listed and the record is read, so both see the folder as
  // recovery left it.
  recoverInterruptedSwitch(g.MusicFolder, services_.files, services_.registry,
                           followingShortcuts(services_.files, services_.shortcuts, g.MusicFolder,
                                              services_.commandStyle));
  if (const std::unique_ptr<LibraryShortcuts> shortcuts = Shortcuts()) shortcuts->sweep();

  const std::string iTunes = Locations::iTunesFolder(g.MusicFolder);
  lists_.FindFiles(iTunes);

  reg.SetRootKey(reg::kLocalMachine);
  reg.OpenKey(Locations::kSettingsKey);

  // The user's own record says what their iTunes folder holds; "Library Name", which every
  // user of the machine shares, only stands in where there is none yet.
  const ActiveLibraryRecord::Reading record =
      ActiveLibraryRecord(services_.files, g.MusicFolder).read();
  // Named takes the record's library and Missing falls back to the shared setting. Unreadable
  // leaves the name as it was and only sets the flag.
  switch (record.state) {
    case ActiveLibraryRecord::State::Named:
      g.ActiveLibName = record.library;
      break;
    case ActiveLibraryRecord::State::Missing:
      g.ActiveLibName = reg.ReadString("Library Name");
      break;
    case ActiveLibraryRecord::State::Unreadable:
      // An empty name names no library: the active library is unknown.
      g.ActiveLibRecordUnreadable = true;
      break;
  }

  // Only the low byte counts: a stored 0x101 reads as 1 and seeds nothing, while 0 or a missing
  // value seeds. The value is written only after a seed succeeds, so a refused or failed seed is
  // tried again at the next start.
  if ((reg.ReadInteger("First Use") & 0xFF) != 1) {
    if (iTunesIsRunning(services_.processes)) {
      // Seeding now would copy files iTunes is rewriting; the next start seeds instead.
      Application().Reporter().showFailure(failureBoxText(kITunesRunningMessage));
    } else if (SeedFirstLibrary()) {
      reg.WriteInteger("First Use", 1);
    }
  }

  // Libraries are listed after seeding, so a library seeded just now shows in the group.
  FindLibs();

  CheckBox1->SetCheckedQuietly(reg.ReadBool("Overwrite Library"));
  CheckBox2->SetCheckedQuietly(reg.ReadBool("Copy Content"));
  // The slots say what they hold from the first paint on.
  NameSlots();
}

// Copies the files FindFiles listed in CheckListBox1, from the folder Locations::iTunesFolder
// names, into a library folder named after ActiveLibName, then writes the user's record. It
// returns true only when the folders exist, every listed file has copied and the record is
// written. Each failure is reported and returns false.
bool TForm1::SeedFirstLibrary() {
  Globals& g = globals_;
  fs::FileSystem& files = services_.files;
  FailureReporter& reporter = Application().Reporter();
  const std::string iTunes = Locations::iTunesFolder(g.MusicFolder);

  // Which library the iTunes folder holds is not known: seeding one from it could overwrite
  // another library. A switch writes a new record, and the next start seeds.
  if (g.ActiveLibName.empty()) return false;

  // Without iTunes' own files there is nothing to seed from; the next start tries again.
  bool anyLibraryFile = false;
  // One library file among the listed names is enough; the list is the one FormCreate filled
  // before calling here.
  for (int i = 0; i < CheckListBox1->Count(); ++i)
    if (isLibraryFile(CheckListBox1->Item(i))) anyLibraryFile = true;
  if (!anyLibraryFile) {
    reporter.showInformation(noITunesLibraryText(files, g.MusicFoldersLookedAt, g.MusicFolder,
                                                 files.isDirectory(iTunes)));
    return false;
  }

  const std::string library = Locations::libraryFolder(g.MusicFolder, g.ActiveLibName);
  // The libraries' root is made before the library's own folder. A folder already there is
  // skipped, so a retry after a partial failure carries on.
  for (const std::string& folder : {Locations::librariesRoot(g.MusicFolder), library}) {
    if (files.isDirectory(folder)) continue;
    if (const fs::Result made = files.createDirectory(folder); !made) {
      reporter.showFailure("Molvane could not make the folder " + quoted(files.shownPath(folder)) +
                           " for its first library: " + made.reason +
                           ". It will try again at the next start.");
      return false;
    }
  }
  // A failed copy stops the loop at once: files copied before it stay, and no record is written.
  for (int i = 0; i < CheckListBox1->Count(); ++i) {
    const std::string& name = CheckListBox1->Item(i);
    const std::string source = Locations::inFolder(iTunes, name);
    // A listed folder, or a file gone since the listing, has nothing to copy.
    if (files.kindOf(source) != fs::EntryKind::File) continue;
    const fs::Result copied = files.copyFile(source, Locations::inFolder(library, name));
    if (!copied) {
      reporter.showFailure("Molvane could not copy " + quoted(name) + " from " +
                           quoted(files.shownPath(iTunes)) + " into its first library " +
                           quoted(files.shownPath(library)) + ": " + copied.reason +
                           ". It will try again at the next start.");
      return false;
    }
  }
  // The library now holds what the iTunes folder holds, and the user's record says so from
  // here on. "Library Name" already names it, or, where the record did, names what the
  // installer wrote, which no longer decides.
  if (const fs::Result r = ActiveLibraryRecord(files, g.MusicFolder).write(g.ActiveLibName); !r) {
    reporter.showFailure("Molvane could not write " + quoted(ActiveLibraryRecord::kFileName) +
                         " in " + quoted(files.shownPath(Locations::librariesRoot(g.MusicFolder))) +
                         ", which says which library your iTunes folder holds: " + r.reason +
                         ". It will try again at the next start.");
    return false;
  }
  return true;
}

void TForm1::FindLibs() { lists_.FindLibs(); }

// Names and describes every slot of the group for accessibility. For example, with LibCount 2 in
// four slots, slots 2 and 3 take kEmptySlotName and an empty description. Slot 0 or 1 gains
// kActiveSlotSuffix only when it is the slot beside Image1 and the active library is known.
void TForm1::NameSlots() {
  const int lamp = LibraryLists::indicatorSlot(Image1->Top());
  for (int slot = 0; slot < LibGroup->Count(); ++slot) {
    std::string name = LibGroup->Item(slot);
    if (slot >= globals_.LibCount) name = kEmptySlotName;
    // Where Molvane cannot tell which library the iTunes folder holds, the lamp stands beside
    // the first slot only for want of another place: no slot is said to be active.
    else if (slot == lamp && globals_.ActiveLibKnown) name += kActiveSlotSuffix;
    LibGroup->SetItemAccessibleName(slot, name);
    // Each description is read from the library's folder, with dates in the backend's own format;
    // empty slots get an empty string.
    LibGroup->SetItemDescription(
        slot, slot < globals_.LibCount
                  ? libraryDescription(
                        services_.files,
                        Locations::libraryFolder(globals_.MusicFolder, LibGroup->Item(slot)),
                        [this](const LocalTime& when) {
                          return Application().Backend().shownDateTime(when);
                        })
                  : std::string());
  }
}

void TForm1::LibGroupClick(TObject*) { lists_.LibGroupClick(); }

CommandOutcome TForm1::MakeLibActive(TObject*) { return Activate(false); }

CommandOutcome TForm1::MakeActiveAndStartITunes(TObject*) { return Activate(true); }

// An exception thrown by the switch is shown and counted as Failed, so a command-line activation
// then answers kNotDone.
CommandOutcome TForm1::Activate(bool startITunes) {
  try {
    return ::MakeLibActive(globals_, view(), services_.files, services_.clock, services_.processes,
                           services_.progress, services_.iTunesPreferences,
                           &Application().Reporter(), services_.appPackageFolders,
                           services_.programs, startITunes, services_.installedITunes);
  } catch (const std::exception& e) {
    Application().ShowException(e);
    return CommandOutcome::Failed;
  }
}

TForm2& TForm1::NameDialog() {
  // Made when first needed: the main window shows without waiting for a window it may never use.
  if (!Form2) Form2 = &Application().CreateForm<TForm2>(globals_, view(), services_);
  return *Form2;
}

void TForm1::CreateNewLib(TObject*) { NameDialog().CreateNewLib(*this); }

void TForm1::SettingsClick(TObject*) { ::SettingsClick(globals_, view()); }

void TForm1::ShowHelp(TObject*) {
  ::ShowHelp(services_.shell, Application().Backend().nativeHandle(*this), services_.executablePath,
             services_.files);
}

void TForm1::ZarnetHyperLink(TObject*) {
  ::ZarnetHyperLink(services_.shell, Application().Backend().nativeHandle(*this));
}

// Returns false when nothing is selected (an index below 0) and when the selection is an empty
// slot at or past LibCount.
bool TForm1::LibrarySelected() const {
  const int slot = LibGroup->ItemIndex();
  return slot >= 0 && slot < globals_.LibCount;
}

std::vector<TMenuItem> TForm1::LibGroupMenu(int slot) {
  // The handlers act on the selected slot, not on the one right-clicked, so a library entry is
  // enabled only when the two are the same slot.
  const bool library = slot >= 0 && slot < globals_.LibCount && slot == LibGroup->ItemIndex();
  const bool active = slot == globals_.ActiveLib;
  // Undo is offered only when SwitchUndo finds a switch it can undo.
  SwitchUndo undo(services_.files, globals_, view(), lists_,
                  activeLibraryStore(globals_, services_.files));
  // Remove stays disabled for the active library and without a trash service, and Create shortcut
  // stays disabled without a shortcut service. Adding from a folder is always enabled.
  return {
      {"&Make library active", library},
      {"Make active and start &iTunes", library},
      {"Re&name library...", library},
      {"&Remove library...", library && !active && services_.trash},
      {"&Open library folder", library},
      {"E&xport library...", library},
      {"Create desktop s&hortcut", library && services_.shortcuts},
      {{}, false, true},
      {"Add library from &folder...", true},
      {{}, false, true},
      {"&Undo last switch...", undo.candidate().ok()},
  };
}

void TForm1::LibGroupContextPopup(TObject* Sender, int X, int Y) {
  // X and Y are offset by the group's position before the menu is shown.
  const int chosen = Application().Backend().popupMenu(*this, LibGroup->WindowLeft() + X,
                                                       LibGroup->WindowTop() + Y,
                                                       LibGroupMenu(LibGroup->PopupIndex()));
  // Any other value, a separator's included, does nothing.
  switch (chosen) {
    case kMakeActive: MakeLibActive(Sender); break;
    case kMakeActiveAndStartITunes: MakeActiveAndStartITunes(Sender); break;
    case kRename: RenameLib(Sender); break;
    case kRemove: RemoveLib(Sender); break;
    case kOpenFolder: OpenLibFolder(Sender); break;
    case kExport: ExportLib(Sender); break;
    case kCreateShortcut: CreateShortcut(Sender); break;
    case kAddFromFolder: AddLibFromFolder(Sender); break;
    case kUndo: UndoLastSwitch(Sender); break;
    default: break;
  }
}

void TForm1::LibGroupKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift) {
  // Only unmodified keys act: Shift+Delete or Ctrl+F2 does nothing here.
  if (Shift != 0) return;
  if (Key == VK_F2) RenameLib(Sender);
  else if (Key == VK_DELETE) RemoveLib(Sender);
}

void TForm1::RenameLib(TObject*) {
  if (!LibrarySelected()) return;
  // The rename dialog is made once and kept for later renames.
  if (!Form3)
    Form3 = &Application().CreateForm<TForm3>(
        globals_, view(), services_, lists_,
        activeLibraryStore(globals_, services_.files));
  Form3->RenameLib(*this, LibGroup->ItemIndex());
}

void TForm1::RemoveLib(TObject*) {
  if (!LibrarySelected() || !services_.trash) return;
  const int slot = LibGroup->ItemIndex();
  const std::unique_ptr<LibraryShortcuts> shortcuts = Shortcuts();
  LibraryRemover remover(services_.files, *services_.trash, globals_, view(), lists_,
                         shortcuts.get());
  // The order is refusal, then confirmation, then removal. A refusal is shown as information, and
  // no question is asked.
  if (std::string why = remover.refusal(slot); !why.empty()) {
    Application().Reporter().showInformation(why);
    return;
  }
  if (!Application().Reporter().askYesNo(remover.question(slot))) return;
  // A non-empty answer means the library went but its desktop shortcut stayed; the text says why.
  if (const std::string left = remover.remove(slot); !left.empty())
    Application().Reporter().showFailure(
        failureBoxText("The library was removed, but its desktop shortcut could not go: " + left));
}

std::unique_ptr<LibraryShortcuts> TForm1::Shortcuts() {
  // Returns null when the program has no shortcut service; callers then skip shortcut work.
  if (!services_.shortcuts) return nullptr;
  return std::make_unique<LibraryShortcuts>(services_.files, *services_.shortcuts,
                                            globals_.MusicFolder, services_.commandStyle);
}

void TForm1::CreateShortcut(TObject*) {
  // The helper is built before the selection is checked; without a selection or a service, nothing
  // is made.
  const std::unique_ptr<LibraryShortcuts> shortcuts = Shortcuts();
  if (!LibrarySelected() || !shortcuts) return;
  const std::string library = LibGroup->Item(LibGroup->ItemIndex());
  shortcuts->make(library);
  Application().Reporter().showInformation(
      "The shortcut " + quoted(LibraryShortcuts::title(library)) +
      " is on your desktop. It makes " + quoted(library) +
      " the active library and starts iTunes.");
}

int TForm1::RunCommand(const CommandLine::Request& request) {
  // Requests other than Activate need nothing from the window and count as done.
  if (request.kind != CommandLine::Request::Kind::Activate) return CommandLine::kDone;
  int slot = -1;
  // The loop has no break, so when several slots' names compare the same, the last of them is
  // chosen.
  for (int i = 0; i < globals_.LibCount; ++i)
    if (LibraryNames::sameLibraryName(LibGroup->Item(i), request.library)) slot = i;
  if (slot < 0) {
    Application().Reporter().showFailure(
        failureBoxText(CommandLine::noLibraryText(request.library)));
    return CommandLine::kNotDone;
  }
  // As a user's click would: the slot's files listed, then the menu's own handler.
  LibGroup->SetItemIndex(slot);
  const CommandOutcome outcome =
      request.startITunes ? MakeActiveAndStartITunes(Button2) : MakeLibActive(Button2);
  return outcome == CommandOutcome::Done ? CommandLine::kDone : CommandLine::kNotDone;
}

void TForm1::OpenLibFolder(TObject*) {
  if (!LibrarySelected()) return;
  ::OpenLibraryFolder(services_.shell, Application().Backend().nativeHandle(*this),
                      services_.files, globals_.MusicFolder,
                      LibGroup->Item(LibGroup->ItemIndex()));
}

void TForm1::UndoLastSwitch(TObject*) {
  SwitchUndo(services_.files, globals_, view(), lists_,
             activeLibraryStore(globals_, services_.files))
      .run(services_.clock, services_.processes, services_.progress, services_.iTunesPreferences,
           &Application().Reporter(), services_.programs, services_.installedITunes);
}

int runCommand(TApplication& app, TForm1* main, const CommandLine::Request& request) {
  // Without a main window yet, the request is answered busy.
  if (!main) return CommandLine::kBusy;
  // An empty answer from userCommand is also reported as kBusy.
  return app.userCommand([&] { return main->RunCommand(request); }, CommandLine::kNotDone)
      .value_or(CommandLine::kBusy);
}

int answerHandedRequest(TApplication& app, TForm1* main, const std::string& line) {
  // The application comes to the front before the line is decoded, even for a line that fails to
  // decode.
  app.BringToFront();
  const std::optional<CommandLine::Request> request = CommandLine::decode(line);
  return request ? runCommand(app, main, *request) : CommandLine::kBadCommandLine;
}

int runProgram(TApplication& app, TForm1* main, const CommandLine::Request& request) {
  int exitCode = CommandLine::kDone;
  // The activation is posted so that it runs from inside Run's message loop, and it ends that loop
  // itself with Terminate.
  if (request.kind == CommandLine::Request::Kind::Activate)
    app.Post([&] {
      exitCode = runCommand(app, main, request);
      // A busy answer is returned as kNotDone, since Terminate ends the loop right after.
      if (exitCode == CommandLine::kBusy) exitCode = CommandLine::kNotDone;
      app.Terminate();
    });
  app.Run();
  // exitCode is captured by reference and stays kDone unless the posted activation set it.
  return exitCode;
}

void TForm1::AddLibFromFolder(TObject*) {
  LibraryAdder adder(services_.files, globals_, view());
  // The slots are checked before the folder picker opens, so the user is not asked for a folder
  // that cannot be added.
  if (std::string full = adder.slotsRefusal(); !full.empty()) {
    Application().Reporter().showInformation(full);
    return;
  }
  const std::string folder = Application().Backend().chooseFolder(
      *this, LibraryImport::kPickerTitle, globals_.MusicFolder);
  // An empty answer from the picker means no folder was chosen.
  if (!folder.empty()) BringInFolder(folder);
}

void TForm1::FormDropFiles(TObject*, const std::vector<std::string>& Paths) {
  if (std::string full = LibraryAdder(services_.files, globals_, view()).slotsRefusal();
      !full.empty()) {
    Application().Reporter().showInformation(full);
    return;
  }
  // dropped() picks the one folder from the dropped paths, or gives the reason it cannot.
  const LibraryImport::Dropped dropped =
      LibraryImport(services_.files, globals_, view()).dropped(Paths);
  if (!dropped.why.empty()) {
    Application().Reporter().showInformation(dropped.why);
    return;
  }
  BringInFolder(dropped.folder);
}

void TForm1::BringInFolder(const std::string& folder) {
  if (std::string why = LibraryImport(services_.files, globals_, view()).refusal(folder);
      !why.empty()) {
    Application().Reporter().showInformation(why);
    return;
  }
  // The note only informs, and the folder is still brought in after it. Without an installed
  // version, an empty string is passed.
  if (const std::string note =
          LibraryImport(services_.files, globals_, view())
              .newerITunesNote(folder, services_.installedITunes
                                           ? services_.installedITunes->version()
                                           : std::string());
      !note.empty())
    Application().Reporter().showInformation(note);
  NameDialog().AddLibFromFolder(*this, folder);
}

void TForm1::ExportLib(TObject*) {
  if (!LibrarySelected()) return;
  const int slot = LibGroup->ItemIndex();
  LibraryExporter exporter(services_.files, globals_, view(), services_.processes,
                           services_.progress);
  FailureReporter& reporter = Application().Reporter();
  if (std::string why = exporter.refusal(slot); !why.empty()) {
    reporter.showInformation(why);
    return;
  }
  const std::string chosen = Application().Backend().chooseFolder(
      *this, LibraryExporter::kPickerTitle, globals_.MusicFolder);
  if (chosen.empty()) return;
  if (std::string why = exporter.folderRefusal(chosen); !why.empty()) {
    reporter.showInformation(why);
    return;
  }
  const LibraryExporter::Result result = exporter.exportTo(slot, chosen);
  // A result other than Exported that carries an empty message shows nothing.
  if (result.outcome != LibraryExporter::Outcome::Exported) {
    if (!result.message.empty()) reporter.showFailure(failureBoxText(result.message));
    return;
  }
  // The offered button opens the exported folder; OK, the default, and Escape only close the box.
  if (reporter.showInformationOffering(result.message, LibraryExporter::kOpenFolder))
    ::OpenFolder(services_.shell, Application().Backend().nativeHandle(*this), services_.files,
                 result.folder);
}
