#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DatabaseFileContent.h"
#include "DatabaseFiles.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "NewLibName.h"
#include "RenameLibName.h"
#include "TempFolderInMemory.h"
#include "controls/TCheckBox.h"
#include "controls/TEdit.h"
#include "controls/TRadioGroup.h"

namespace stdfs = std::filesystem;

// Random sequences of what a user does with libraries, each file's content naming the library
// it was born in: after every step, no library's folder and no iTunes folder holds a database
// file born in another library, and no file is simply gone. A failing sequence is shrunk to the
// fewest steps that still fail, and printed.
namespace {

struct PropertyStep {
  enum Kind { Switch, Undo, ITunesWorks, Add, Import, Export, Rename, Remove } kind;
  int slot = 0;         // the slot it acts on (taken modulo the libraries there are)
  bool option = false;  // Switch: save-back; Add: copy the iTunes folder's files
  unsigned files = 0;   // Import: which of the four the folder holds; ITunesWorks: which file
};

struct PropertyCase {
  std::vector<unsigned> libraries;  // the database files each library starts with, Lib 1 active
  std::vector<PropertyStep> steps;
};

// What the sequences made the program do, over a whole test: a test whose steps were all refused
// would prove nothing.
struct PropertyTally {
  int switches = 0, undos = 0, added = 0, broughtIn = 0, renamed = 0, removed = 0;
};
PropertyTally propertyTally;

std::string describe(const PropertyStep& s) {
  auto fileSet = [](unsigned mask) {
    std::string out = "{";
    for (std::size_t k = 0; k < kDatabase.size(); ++k)
      if (mask & (1u << k)) out += (out.size() > 1 ? ", " : "") + kDatabase[k];
    return out + "}";
  };
  const std::string slot = "slot " + std::to_string(s.slot);
  switch (s.kind) {
    case PropertyStep::Switch:
      return "make " + slot + " active" + (s.option ? ", saving back" : "");
    case PropertyStep::Undo: return "undo the last switch";
    case PropertyStep::ITunesWorks:
      return "iTunes writes " + kDatabase[s.files % kDatabase.size()];
    case PropertyStep::Add:
      return std::string("add a library") + (s.option ? ", copying the iTunes folder's" : "");
    case PropertyStep::Import: return "add a library from a folder holding " + fileSet(s.files);
    case PropertyStep::Export: return "export " + slot;
    case PropertyStep::Rename: return "rename " + slot;
    case PropertyStep::Remove: return "remove " + slot;
  }
  return {};
}

std::string describe(const PropertyCase& c) {
  std::ostringstream out;
  for (std::size_t i = 0; i < c.libraries.size(); ++i) {
    out << "\n  Lib " << i + 1 << " holds";
    for (std::size_t k = 0; k < kDatabase.size(); ++k)
      if (c.libraries[i] & (1u << k)) out << " \"" << kDatabase[k] << "\"";
    if (!c.libraries[i]) out << " none";
    if (i == 0) out << " (active; the iTunes folder holds the same)";
  }
  for (std::size_t i = 0; i < c.steps.size(); ++i)
    out << "\n  " << i + 1 << ". " << describe(c.steps[i]);
  return out.str();
}

PropertyCase randomCase(std::mt19937& random, std::size_t steps) {
  PropertyCase c;
  const int libraries = 2 + static_cast<int>(random() % 3);
  for (int i = 0; i < libraries; ++i) c.libraries.push_back(random() % 16);
  for (std::size_t i = 0; i < steps; ++i) {
    PropertyStep s;
    const unsigned kind = random() % 16;
    // Switches and iTunes' own work most often: they are what mixes libraries.
    s.kind = kind < 6    ? PropertyStep::Switch
             : kind < 8  ? PropertyStep::ITunesWorks
             : kind < 10 ? PropertyStep::Undo
             : kind < 11 ? PropertyStep::Add
             : kind < 13 ? PropertyStep::Import
             : kind < 14 ? PropertyStep::Export
             : kind < 15 ? PropertyStep::Rename
                         : PropertyStep::Remove;
    s.slot = static_cast<int>(random() % 5);
    s.option = random() % 2;
    s.files = random() % 16;
    c.steps.push_back(s);
  }
  return c;
}

// One run of a case over a fresh home. The model follows what the program did (which library
// each folder is, which is active), read back after each step, and checks the promises against
// the folders.
class PropertyRun {
public:
  explicit PropertyRun(const PropertyCase& c) : case_(c) {}

  // Empty when every step kept every promise; else what broke, after which step.
  std::string run() {
    stdfs::create_directories(h_.iTunes);
    for (std::size_t i = 0; i < case_.libraries.size(); ++i) {
      const std::string name = "Lib " + std::to_string(i + 1);
      const int id = newLibrary(-1);
      stdfs::create_directories(h_.librariesRoot / name);
      for (std::size_t k = 0; k < kDatabase.size(); ++k) {
        if (!(case_.libraries[i] & (1u << k))) continue;
        writeDatabaseFile(h_.librariesRoot / name, kDatabase[k], bornIn(id), serial());
        if (i == 0) stdfs::copy_file(h_.librariesRoot / name / kDatabase[k], h_.iTunes / kDatabase[k]);
      }
      folders_[name] = id;
    }
    h_.settings("Lib 1", false, false);
    h_.start();
    h_.reporter.answer = true;
    active_ = folders_["Lib 1"];
    if (std::string why = check({}, nullptr); !why.empty()) return "at the start: " + why;
    for (std::size_t i = 0; i < case_.steps.size(); ++i) {
      const Places before = places();
      std::string overwritten;
      if (std::string why = step(case_.steps[i], overwritten); !why.empty())
        return "step " + std::to_string(i + 1) + ": " + why;
      if (std::string why = check(before, overwritten.empty() ? nullptr : &overwritten);
          !why.empty())
        return "after step " + std::to_string(i + 1) + ": " + why;
    }
    return {};
  }

private:
  // Where each database file's content is, by its text: paths below the temporary folder.
  using Places = std::map<std::string, std::set<std::string>>;

  static std::string bornIn(int id) { return "library #" + std::to_string(id); }
  std::string serial() { return "v" + std::to_string(++serial_); }
  int newLibrary(int copiedFrom) {
    parents_.push_back(copiedFrom);
    return static_cast<int>(parents_.size()) - 1;
  }
  // The library and those it was copied from: a copy starts with their files, and keeps them.
  bool ofLineage(const std::string& born, int id) const {
    for (int at = id; at >= 0; at = parents_[at])
      if (born == bornIn(at)) return true;
    return false;
  }

  std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (int i = 0; i < h_.form1().globals().LibCount; ++i)
      names.push_back(h_.form1().LibGroup->Item(i));
    return names;
  }
  std::string slotName(int slot) {
    const std::vector<std::string> names = listed();
    return names.empty() ? std::string() : names[static_cast<std::size_t>(slot) % names.size()];
  }
  void chooseFromMenu(const std::string& library, const std::string& caption) {
    h_.backend.onPopupMenu = [caption](const std::vector<TMenuItem>& items) {
      for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].caption == caption) return static_cast<int>(i);
      return -1;
    };
    h_.form1().LibGroup->userContextMenu(h_.slotOf(library), 10, 10);
  }

  // Plays the step as a user would, then has the model follow what the program did.
  std::string step(const PropertyStep& s, std::string& overwritten) {
    TForm1& f = h_.form1();
    h_.reporter.messages.clear();
    const std::string target = slotName(s.slot);
    switch (s.kind) {
      case PropertyStep::Switch: {
        if (target.empty()) return {};
        if (f.CheckBox1->Checked() != s.option) f.CheckBox1->userClick();
        f.LibGroup->userSelect(h_.slotOf(target));
        f.Button2->userClick();
        if (!h_.reporter.messages.empty()) return "the switch failed: " + h_.reporter.messages[0];
        if (h_.storedText("Library Name") != target) return "\"Library Name\" does not name it";
        active_ = folders_.at(target);
        ++propertyTally.switches;
        // The iTunes folder holds exactly the library's database files, its copies.
        for (const std::string& n : kDatabase) {
          const stdfs::path in = h_.iTunes / n, lib = h_.librariesRoot / target / n;
          if (stdfs::exists(in) != stdfs::exists(lib))
            return "\"" + n + "\" is " + (stdfs::exists(in) ? "" : "not ") +
                   "in the iTunes folder, but " + (stdfs::exists(lib) ? "" : "not ") + "in \"" +
                   target + "\"";
          if (stdfs::exists(in) && readText(in) != readText(lib))
            return "\"" + n + "\" in the iTunes folder is not \"" + target + "\"'s";
        }
        return {};
      }
      case PropertyStep::Undo: {
        h_.app().userEvent([&] { f.UndoLastSwitch(nullptr); });
        // Refused when there is no switch to undo, or none that can be; then nothing changed.
        for (const std::string& m : h_.reporter.messages)
          if (!m.starts_with("There is no switch") && !m.starts_with("The last switch"))
            return "the undo failed: " + m;
        const std::string name = h_.storedText("Library Name");
        if (!folders_.count(name)) return "\"Library Name\" names no library: " + name;
        if (h_.reporter.messages.empty()) ++propertyTally.undos;
        active_ = folders_.at(name);
        return {};
      }
      case PropertyStep::ITunesWorks: {
        const std::string& n = kDatabase[s.files % kDatabase.size()];
        if (stdfs::exists(h_.iTunes / n)) overwritten = readText(h_.iTunes / n);
        writeDatabaseFile(h_.iTunes, n, bornIn(active_), serial());
        return {};
      }
      case PropertyStep::Add: {
        const std::string name = "Added " + std::to_string(++made_);
        if (f.CheckBox2->Checked() != s.option) f.CheckBox2->userClick();
        f.Button1->userClick();
        // With every slot in use no dialog opens.
        if (h_.form2().Showing()) {
          h_.form2().Edit1->userSetText(name);
          h_.form2().Edit1->userKeyDown(13, 0);
        }
        if (stdfs::exists(h_.librariesRoot / name)) {
          folders_[name] = newLibrary(s.option ? active_ : -1);
          ++propertyTally.added;
        }
        // Refused (all slots in use), the dialog stays open: the user closes it.
        if (h_.form2().Showing()) h_.form2().Button1->userClick();
        return {};
      }
      case PropertyStep::Import: {
        const std::string name = "Brought " + std::to_string(++made_);
        const stdfs::path folder = h_.temp.path() / "elsewhere" / name;
        const int id = newLibrary(-1);
        stdfs::create_directories(folder);
        for (std::size_t k = 0; k < kDatabase.size(); ++k)
          if (s.files & (1u << k)) writeDatabaseFile(folder, kDatabase[k], bornIn(id), serial());
        h_.backend.onChooseFolder = [folder](const std::string&, const std::string&) {
          return toProgramPath(folder);
        };
        chooseFromMenu(slotName(0), "Add library from &folder...");
        // A folder that cannot be brought in opens no dialog.
        if (h_.form2().Showing()) h_.form2().Edit1->userKeyDown(13, 0);
        if (stdfs::exists(h_.librariesRoot / name)) {
          folders_[name] = id;
          ++propertyTally.broughtIn;
        }
        if (h_.form2().Showing()) h_.form2().Button1->userClick();
        return {};
      }
      case PropertyStep::Export: {
        if (target.empty()) return {};
        const stdfs::path exports = h_.temp.path() / "exports";
        stdfs::create_directories(exports);
        h_.backend.onChooseFolder = [exports](const std::string&, const std::string&) {
          return toProgramPath(exports);
        };
        f.LibGroup->userSelect(h_.slotOf(target));
        chooseFromMenu(target, "E&xport library...");
        return {};
      }
      case PropertyStep::Rename: {
        if (target.empty()) return {};
        const std::string name = "Renamed " + std::to_string(++made_);
        h_.backend.onModal = [name](TForm& form) {
          auto& dialog = static_cast<TForm3&>(form);
          dialog.Edit1->userSetText(name);
          dialog.Edit1->userKeyDown(13, 0);
        };
        f.LibGroup->userSelect(h_.slotOf(target));
        f.LibGroup->userKeyDown(VK_F2, 0);
        if (stdfs::exists(h_.librariesRoot / name) && !stdfs::exists(h_.librariesRoot / target)) {
          folders_[name] = folders_.at(target);
          folders_.erase(target);
          ++propertyTally.renamed;
        }
        return {};
      }
      case PropertyStep::Remove: {
        if (target.empty()) return {};
        f.LibGroup->userSelect(h_.slotOf(target));
        f.LibGroup->userKeyDown(VK_DELETE, 0);
        if (!stdfs::exists(h_.librariesRoot / target)) {
          folders_.erase(target);
          ++propertyTally.removed;
        }
        return {};
      }
    }
    return {};
  }

  Places places() {
    Places out;
    for (const auto& e : stdfs::recursive_directory_iterator(h_.temp.path())) {
      if (!e.is_regular_file()) continue;
      const std::string text = readText(e.path());
      if (!databaseFileBornIn(text).empty())
        out[text].insert(e.path().lexically_relative(h_.temp.path()).generic_string());
    }
    return out;
  }

  // The promises, against the folders now and where every file was before the step.
  std::string check(const Places& before, const std::string* overwritten) {
    std::vector<std::string> names = listed();
    std::set<std::string> known;
    for (const auto& [name, id] : folders_) known.insert(name);
    if (std::set<std::string>(names.begin(), names.end()) != known) {
      std::string shown;
      for (const std::string& n : names) shown += " \"" + n + "\"";
      std::string folders;
      for (const std::string& n : known) folders += " \"" + n + "\"";
      return "the library list shows" + shown + ", the model has" + folders;
    }
    auto mixed = [&](const stdfs::path& folder, int id, const std::string& what) {
      for (const std::string& n : kDatabase) {
        if (!stdfs::exists(folder / n)) continue;
        const std::string born = databaseFileBornIn(readText(folder / n));
        if (!ofLineage(born, id))
          return what + " holds \"" + n + "\" born in " + born + ", not in " + bornIn(id);
      }
      return std::string();
    };
    if (std::string why = mixed(h_.iTunes, active_, "the iTunes folder"); !why.empty()) return why;
    for (const auto& [name, id] : folders_)
      if (std::string why = mixed(h_.librariesRoot / name, id, "\"" + name + "\"");
          !why.empty())
        return why;
    // A file leaves a place only for another, or with the oldest kept set, which goes for good.
    const Places now = places();
    for (const auto& [text, where] : before) {
      if (now.count(text) || (overwritten && *overwritten == text)) continue;
      for (const std::string& place : where) {
        const std::string sets = "home/My Documents/My Music/Molvane/.replaced/";
        const bool inDroppedSet =
            place.starts_with(sets) &&
            !stdfs::exists(h_.temp.path() / place.substr(0, place.find('/', sets.size())));
        if (!inDroppedSet) return "\"" + place + "\" (" + text.substr(0, text.size() - 1) +
                                  ") is gone";
      }
    }
    return {};
  }

  PropertyCase case_;
  MolvaneHome h_;
  std::vector<int> parents_;
  std::map<std::string, int> folders_;  // each library's folder name, and which library it is
  int active_ = 0;
  int serial_ = 0;
  int made_ = 0;
};

std::string failure(const PropertyCase& c) { return PropertyRun(c).run(); }

// Fewer steps first, then fewer files in the libraries, as long as the case still fails.
PropertyCase shrunk(PropertyCase c) {
  for (bool smaller = true; smaller;) {
    smaller = false;
    for (std::size_t i = c.steps.size(); i-- > 0;) {
      PropertyCase fewer = c;
      fewer.steps.erase(fewer.steps.begin() + static_cast<std::ptrdiff_t>(i));
      if (!failure(fewer).empty()) {
        c = fewer;
        smaller = true;
      }
    }
    for (std::size_t i = 0; i < c.libraries.size(); ++i)
      for (std::size_t k = 0; k < kDatabase.size(); ++k) {
        if (!(c.libraries[i] & (1u << k))) continue;
        PropertyCase fewer = c;
        fewer.libraries[i] &= ~(1u << k);
        if (!failure(fewer).empty()) {
          c = fewer;
          smaller = true;
        }
      }
  }
  return c;
}

// MOLVANE_PROPERTY_SEED and MOLVANE_PROPERTY_CASES run other sequences, or more of them.
unsigned fromEnvironment(const char* name, unsigned otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : otherwise;
}

TEST(WholeLibraryProperty, NoSequenceMixesTwoLibrariesOrLosesAFile) {
  const TempFolderInMemory inMemory;
  const unsigned seed = fromEnvironment("MOLVANE_PROPERTY_SEED", 20261214);
  const unsigned cases = fromEnvironment("MOLVANE_PROPERTY_CASES", 40);
  std::mt19937 random(seed);
  for (unsigned i = 0; i < cases; ++i) {
    const PropertyCase c = randomCase(random, 14);
    if (failure(c).empty()) continue;
    const PropertyCase small = shrunk(c);
    ADD_FAILURE() << "seed " << seed << ", sequence " << i + 1 << ", shrunk to:" << describe(small)
           << "\n" << failure(small);
    return;
  }
  const PropertyTally& t = propertyTally;
  std::cout << cases << " sequences of 14 steps, seed " << seed << ": " << t.switches
            << " switches made, " << t.undos << " undone, " << t.added << " libraries added, "
            << t.broughtIn << " brought in, " << t.renamed << " renamed, " << t.removed
            << " removed\n";
  // Most switches and undos went through, or the sequences proved little.
  EXPECT_GT(t.switches, static_cast<int>(cases) * 3);
  EXPECT_GT(t.undos, static_cast<int>(cases) / 2);
}

}  // namespace
