// Every way the program writes, as the crash-state explorer runs them: each lays out a small
// world and then does what a user does in the window.
#include <cstring>

#include "ActiveLibraryRecord.h"
#include "CrashExplorer.h"
#include "DatabaseFiles.h"
#include "LibraryFiles.h"
#include "Locations.h"
#include "RenameLibName.h"
#include "ReplacedFiles.h"
#include "ShortcutRecord.h"
#include "controls/TEdit.h"

namespace crash {

namespace {

const char* const kVolatile = "HKEY_CURRENT_USER\\Volatile Environment";

void setString(HiveFormat::Hive& registry, const std::string& key, const std::string& name,
               const std::string& text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  registry.ensure(key).set(name, reg::kSz, bytes);
}

void setNumber(HiveFormat::Hive& registry, const std::string& key, const std::string& name,
               std::uint32_t number) {
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &number, 4);
  registry.ensure(key).set(name, reg::kDword, bytes);
}

void makeFolders(fs::FileSystem& files, const std::string& path) {
  std::string at;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = path.find('\\', begin);
    at = path.substr(0, end);
    if (!files.exists(at)) files.createDirectory(at);
    if (end == std::string::npos) return;
    begin = end + 1;
  }
}

void put(fs::FileSystem& files, const std::string& folder, const std::string& name,
         const std::string& data) {
  makeFolders(files, folder);
  files.writeFile(Locations::inFolder(folder, name), data);
}

struct Scene {
  bool saveBack = true;
  bool copyContent = false;
  int earlierSets = 0;          // kept sets of earlier switches
  bool furtherFile = false;     // a further file in the target, ticked by the user
  std::string libraryName = "Lib A";  // "Library Name", which every user shares
  std::string record;           // the library the user's record names; empty: no record yet
  bool firstStart = false;      // as installed: "First Use" 0, Lib A's folder empty, no Lib B
  // The library made active; "Lib E" holds none of the database files, so the iTunes folder's
  // leave it for the switch's set.
  std::string target = "Lib B";
  // iTunes left a damaged library file in the iTunes folder: the switch, told to, keeps Lib A's
  // own copy rather than saving the damaged one over it.
  bool damagedITunesLibrary = false;
  // The database files of "Lib P", a library that holds only some: the iTunes folder's others
  // leave it for the switch's set.
  std::vector<std::string> partial;
};

void lay(const Scene& scene, ModelFileSystem& files, HiveFormat::Hive& registry) {
  const std::string music = kMusicFolder;
  const std::string iTunes = Locations::iTunesFolder(music);
  const std::string a = Locations::libraryFolder(music, "Lib A");
  const std::string b = Locations::libraryFolder(music, "Lib B");
  for (const std::string& name : kDatabase) {
    put(files, iTunes, name, databaseFileBytes(name, name + ", as iTunes left it"));
    if (scene.firstStart) continue;
    put(files, a, name, databaseFileBytes(name, name + " of Lib A, as last saved"));
    put(files, b, name, databaseFileBytes(name, name + " of Lib B"));
  }
  if (scene.damagedITunesLibrary)
    put(files, iTunes, kDatabase[0], "a damaged library file, cut short by iTunes");
  if (scene.firstStart) makeFolders(files, a);
  if (!scene.record.empty())
    put(files, Locations::librariesRoot(music), ActiveLibraryRecord::kFileName,
        ActiveLibraryRecord::encode(scene.record));
  if (scene.target == "Lib E") makeFolders(files, Locations::libraryFolder(music, "Lib E"));
  for (const std::string& name : scene.partial)
    put(files, Locations::libraryFolder(music, "Lib P"), name, name + " of Lib P");
  if (scene.furtherFile)
    put(files, Locations::libraryFolder(music, scene.target), "Artwork.jpg",
        scene.target + "'s artwork");
  for (int i = 0; i < scene.earlierSets; ++i) {
    const std::string set = Locations::inFolder(Locations::replacedFolder(music),
                                                "2026-12-0" + std::to_string(i + 1) + " 10.00.00");
    put(files, Locations::inFolder(set, "iTunes"), kDatabase[0],
        databaseFileBytes(kDatabase[0], "set " + std::to_string(i)));
  }
  // The system's wastebasket, which is there before anything goes into it.
  makeFolders(files, "C:\\Recycled");
  setString(registry, kVolatile, "HOMEDRIVE", kHomeDrive);
  setString(registry, kVolatile, "HOMEPATH", kHomePath);
  setString(registry, kSettingsKey, "Library Name", scene.libraryName);
  setNumber(registry, kSettingsKey, "First Use", scene.firstStart ? 0 : 1);
  setNumber(registry, kSettingsKey, "Overwrite Library", scene.saveBack ? 1 : 0);
  setNumber(registry, kSettingsKey, "Copy Content", scene.copyContent ? 1 : 0);
}

int slotOf(TForm1& main, const std::string& library) {
  for (int i = 0; i < main.LibGroup->Count(); ++i)
    if (main.LibGroup->Item(i) == library) return i;
  return -1;
}

// Every switch leaves the user's record naming the library it made active, whose files the
// iTunes folder then holds.
Operation switchTo(const std::string& name, Scene scene) {
  Operation op{name, [scene](ModelFileSystem& files, HiveFormat::Hive& registry) {
                 lay(scene, files, registry);
               },
               [scene](Program& program) {
                 TForm1& main = program.main();
                 program.reporter.answer = true;  // "Lib E" is asked about first
                 main.LibGroup->userSelect(slotOf(main, scene.target));
                 if (scene.furtherFile)
                   for (int i = 0; i < main.CheckListBox1->Count(); ++i)
                     if (main.CheckListBox1->Item(i) == "Artwork.jpg")
                       main.CheckListBox1->userToggle(i);
                 main.Button2->userClick();
               }};
  op.recordAfter = scene.target;
  return op;
}

// The first start copies the iTunes folder into Lib A and has the record name it.
Operation firstStart() {
  Scene scene;
  scene.firstStart = true;
  Operation op{"the first start, seeding the first library",
               [scene](ModelFileSystem& files, HiveFormat::Hive& registry) {
                 lay(scene, files, registry);
               },
               {}};
  op.atStart = true;
  op.recordAfter = "Lib A";
  return op;
}

Operation addLibrary(const std::string& name, bool copyContent) {
  Scene scene;
  scene.copyContent = copyContent;
  return {name, [scene](ModelFileSystem& files, HiveFormat::Hive& registry) {
            lay(scene, files, registry);
          },
          [](Program& program) {
            program.main().Button1->userClick();
            program.dialog().Edit1->userSetText("Lib C");
            program.dialog().Edit1->userKeyDown(13, 0);
          }};
}

// A library that iTunes' own chooser made outside the music folder: its database files and its
// media folder, which stays where it is.
const char* const kChooserLibrary = "C:\\Users\\me\\Old Library";
// Where exports go; an export of Lib B is there already, so the next takes "Lib B (2)".
const char* const kBackups = "C:\\Users\\me\\Backups";

// Chooses the context menu's item of that caption over the slot.
void chooseFromMenu(Program& program, int slot, const std::string& caption) {
  program.backend().onPopupMenu = [caption](const std::vector<TMenuItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].caption == caption) return static_cast<int>(i);
    return -1;
  };
  program.main().LibGroup->userContextMenu(slot, 10, 10);
}

Operation addFromFolder() {
  Scene scene;
  return {"add a library from a folder iTunes' chooser made",
          [scene](ModelFileSystem& files, HiveFormat::Hive& registry) {
            lay(scene, files, registry);
            for (const std::string& name : kDatabase)
              put(files, kChooserLibrary, name,
                  databaseFileBytes(name, name + " of the chooser's library"));
            put(files, Locations::inFolder(kChooserLibrary, "iTunes Media"), "song.mp3", "a song");
          },
          [](Program& program) {
            program.backend().onChooseFolder = [](const std::string&, const std::string&) {
              return std::string(kChooserLibrary);
            };
            chooseFromMenu(program, 0, "Add library from &folder...");
            program.dialog().Edit1->userKeyDown(13, 0);  // the folder's own name
          }};
}

Operation exportLibrary(const std::string& name, const std::string& library) {
  Scene scene;
  return {name,
          [scene](ModelFileSystem& files, HiveFormat::Hive& registry) {
            lay(scene, files, registry);
            put(files, Locations::inFolder(kBackups, "Lib B"), kDatabase[0],
                databaseFileBytes(kDatabase[0], "an earlier export"));
          },
          [library](Program& program) {
            program.backend().onChooseFolder = [](const std::string&, const std::string&) {
              return std::string(kBackups);
            };
            chooseFromMenu(program, slotOf(program.main(), library), "E&xport library...");
          }};
}

Operation writeOptions() {
  Scene scene;
  return {"write the options", [scene](ModelFileSystem& files, HiveFormat::Hive& registry) {
            lay(scene, files, registry);
          },
          [](Program& program) {
            program.main().CheckBox1->userClick();
            program.main().CheckBox2->userClick();
          }};
}

// Renames a library in the dialog that F2 opens.
Operation renameLibrary(const std::string& name, const std::string& library,
                        const std::string& newName) {
  Scene scene;
  return {name, [scene](ModelFileSystem& files, HiveFormat::Hive& registry) {
            lay(scene, files, registry);
          },
          [library, newName](Program& program) {
            TForm1& main = program.main();
            program.backend().onModal = [newName](TForm& form) {
              auto& dialog = static_cast<TForm3&>(form);
              dialog.Edit1->userSetText(newName);
              dialog.Edit1->userKeyDown(13, 0);
            };
            main.LibGroup->userSelect(slotOf(main, library));
            main.LibGroup->userKeyDown(VK_F2, 0);
          }};
}

Operation removeLibrary() {
  Scene scene;
  return {"remove a library to the wastebasket",
          [scene](ModelFileSystem& files, HiveFormat::Hive& registry) {
            lay(scene, files, registry);
          },
          [](Program& program) {
            TForm1& main = program.main();
            program.reporter.answer = true;
            main.LibGroup->userSelect(slotOf(main, "Lib B"));
            main.LibGroup->userKeyDown(VK_DELETE, 0);
          }};
}

// The world as a switch from Lib A to Lib B with save-back left it, and iTunes has changed its
// library since; the undo is chosen from the menu of Lib A's slot. With geniusSince neither
// library had a Genius database and iTunes has made one for Lib B since, which the undo moves
// out of the iTunes folder with Lib B's other files.
Operation undoLastSwitch(const std::string& name, Scene scene, bool geniusSince = false) {
  return {name, [scene, geniusSince](ModelFileSystem& files, HiveFormat::Hive& registry) {
            lay(scene, files, registry);
            const std::string music = kMusicFolder;
            const std::string set = Locations::inFolder(Locations::replacedFolder(music),
                                                        "2026-12-12 15.04.05");
            for (const std::string& file : kDatabase) {
              put(files, Locations::iTunesFolder(music), file,
                  databaseFileBytes(file, file + " of Lib B"));
              put(files, Locations::libraryFolder(music, "Lib A"), file,
                  databaseFileBytes(file, file + ", as iTunes left it"));
              put(files, Locations::inFolder(set, "iTunes"), file,
                  databaseFileBytes(file, file + ", as iTunes left it"));
              put(files, Locations::inFolder(set, "Lib A"), file,
                  databaseFileBytes(file, file + " of Lib A, as last saved"));
            }
            put(files, Locations::iTunesFolder(music), kDatabase[0],
                databaseFileBytes(kDatabase[0], "changed by iTunes since"));
            if (geniusSince) {
              for (const std::string& folder :
                   {Locations::libraryFolder(music, "Lib A"), Locations::libraryFolder(music, "Lib B"),
                    Locations::inFolder(set, "iTunes"), Locations::inFolder(set, "Lib A")})
                files.removeFile(Locations::inFolder(folder, kDatabase[3]));
              put(files, Locations::iTunesFolder(music), kDatabase[3], "made by iTunes since");
            }
            put(files, set, ReplacedFiles::kRecordName,
                ReplacedFiles::encodeRecord({"Lib A", "Lib B", {}}));
            setString(registry, kSettingsKey, "Library Name", "Lib B");
          },
          [](Program& program) {
            TForm1& main = program.main();
            program.reporter.answer = true;
            program.backend().onPopupMenu = [](const std::vector<TMenuItem>& items) {
              return static_cast<int>(items.size()) - 1;  // "Undo last switch..."
            };
            main.LibGroup->userContextMenu(slotOf(main, "Lib A"), 10, 10);
          }};
}

// Chooses the item of that caption in the menu of the library's slot.
void chooseFromMenu(Program& program, const std::string& library, const std::string& caption) {
  TForm1& main = program.main();
  program.backend().onPopupMenu = [caption](const std::vector<TMenuItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].caption == caption) return static_cast<int>(i);
    return -1;
  };
  main.LibGroup->userContextMenu(slotOf(main, library), 10, 10);
}

// The world of a plain switch with a desktop, and "Lib B"'s shortcut on it as the program makes
// it, on its list, when withShortcut.
void layWithDesktop(ModelFileSystem& files, HiveFormat::Hive& registry, bool withShortcut) {
  lay(Scene{}, files, registry);
  makeFolders(files, kDesktop);
  if (!withShortcut) return;
  const std::string path = Locations::inFolder(kDesktop, "iTunes (Lib B).shortcut");
  files.writeFile(path, TextShortcuts::text("iTunes (Lib B)", {"/activate", "Lib B", "/start-itunes"}));
  files.writeFile(ShortcutRecord::path(kMusicFolder), ShortcutRecord::encode({{"Lib B", path}}));
}

Operation makeShortcut() {
  return {"make a desktop shortcut",
          [](ModelFileSystem& files, HiveFormat::Hive& registry) {
            layWithDesktop(files, registry, false);
          },
          [](Program& program) {
            program.reporter.answer = true;
            chooseFromMenu(program, "Lib B", "Create desktop s&hortcut");
          }};
}

// A rename of a library with a shortcut, which follows it through the rename's journal.
Operation renameWithShortcut(const std::string& name, const std::string& newName) {
  Operation op = renameLibrary(name, "Lib B", newName);
  op.setUp = [](ModelFileSystem& files, HiveFormat::Hive& registry) {
    layWithDesktop(files, registry, true);
  };
  op.shortcutsFollowFolders = true;
  return op;
}

Operation removeWithShortcut() {
  Operation op = removeLibrary();
  op.name = "remove a library that has a desktop shortcut";
  op.setUp = [](ModelFileSystem& files, HiveFormat::Hive& registry) {
    layWithDesktop(files, registry, true);
  };
  return op;
}

std::vector<Operation> all() {
  std::vector<Operation> out;
  Scene plain;
  out.push_back(switchTo("switch with save-back", plain));
  Scene without;
  without.saveBack = false;
  without.furtherFile = true;
  out.push_back(switchTo("switch without save-back, a further file ticked", without));
  Scene damaged;
  damaged.damagedITunesLibrary = true;
  out.push_back(
      switchTo("switch keeping Lib A's own library file over the iTunes folder's "
               "damaged one, the save-back skipped",
               damaged));
  Scene oldest;
  oldest.earlierSets = 3;
  out.push_back(switchTo("switch with save-back, dropping the oldest kept set", oldest));
  // Another user's switch changed the shared "Library Name" since this user's last one.
  Scene shared;
  shared.record = "Lib A";
  shared.libraryName = "Lib B";
  out.push_back(switchTo("switch with save-back, the record naming Lib A while another user's "
                         "switch left Library Name at Lib B",
                         shared));
  Scene empty;
  empty.target = "Lib E";
  empty.furtherFile = true;
  out.push_back(switchTo("switch to an empty library with save-back, a further file ticked", empty));
  Scene emptyWithout;
  emptyWithout.target = "Lib E";
  emptyWithout.saveBack = false;
  out.push_back(switchTo("switch to an empty library without save-back", emptyWithout));
  Operation emptyAgain =
      switchTo("switch to an empty library, recovery at start-up cut again", emptyWithout);
  emptyAgain.cutRecoveryToo = true;
  out.push_back(emptyAgain);
  // A scanner has the iTunes folder's library file open as the switch begins: the first step on
  // it waits and is tried again.
  Operation held = switchTo("switch with save-back, the library file held for a moment", plain);
  held.heldName = "iTunes\\" + std::string(kDatabase[0]);
  held.heldTries = 3;
  out.push_back(held);
  // Held again when the switch moves it aside, between the copies and the renames.
  Operation heldAside =
      switchTo("switch with save-back, the library file held as it is moved aside", plain);
  heldAside.heldName = held.heldName;
  heldAside.heldSkip = 1;
  heldAside.heldTries = 2;
  out.push_back(heldAside);
  // Libraries of one, two and three of the four files.
  const struct {
    const char* name;
    bool saveBack;
    std::vector<std::string> files;
  } partials[] = {
      {"switch with save-back to a library of the .itl only", true, {kDatabase[0]}},
      {"switch without save-back to a library of the .itl and the .xml", false,
       {kDatabase[0], kDatabase[1]}},
      {"switch with save-back to a library of the .xml and the Genius, no .itl", true,
       {kDatabase[1], kDatabase[3]}},
      {"switch with save-back to a library of three, no Genius", true,
       {kDatabase[0], kDatabase[1], kDatabase[2]}},
  };
  for (const auto& p : partials) {
    Scene partial;
    partial.target = "Lib P";
    partial.saveBack = p.saveBack;
    partial.partial = p.files;
    out.push_back(switchTo(p.name, partial));
  }
  Operation again = switchTo("recovery at start-up, cut again", plain);
  again.cutRecoveryToo = true;
  out.push_back(again);
  out.push_back(addLibrary("add a library, copying the iTunes folder's files", true));
  out.push_back(addLibrary("add an empty library", false));
  out.push_back(addFromFolder());
  out.push_back(exportLibrary("export a library beside an earlier export of it", "Lib B"));
  out.push_back(exportLibrary("export the active library", "Lib A"));
  out.push_back(writeOptions());
  out.push_back(renameLibrary("rename the active library", "Lib A", "Lib Z"));
  out.push_back(renameLibrary("rename another library, its case only", "Lib B", "LIB b"));
  out.push_back(removeLibrary());
  out.push_back(undoLastSwitch("undo the last switch, saving back first", plain));
  out.push_back(undoLastSwitch("undo the last switch", without));
  out.push_back(undoLastSwitch(
      "undo the last switch, saving back first the Genius database iTunes has made since", plain,
      true));
  out.push_back(firstStart());
  out.push_back(makeShortcut());
  out.push_back(renameWithShortcut("rename a library that has a desktop shortcut", "Lib Y"));
  Operation caseOnly =
      renameWithShortcut("rename a library that has a desktop shortcut, its case only, recovery "
                         "at start-up cut again",
                         "LIB b");
  caseOnly.cutRecoveryToo = true;
  out.push_back(caseOnly);
  out.push_back(removeWithShortcut());
  return out;
}

}  // namespace

const std::vector<Operation>& operations() {
  static const std::vector<Operation> table = all();
  return table;
}

}  // namespace crash
