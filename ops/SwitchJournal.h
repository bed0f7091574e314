#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The journal of a switch under way (or of a library's rename): what the switch is about to do,
// written before it renames anything, so that a switch cut short is finished, or undone, at the
// next start. This is its content and its text, and the names of the temporaries a switch
// makes; LibrarySwitch writes, reads and follows it. Nothing here touches a file.
//
// The text, line by line:
//   Molvane switch journal 1
//   mode finish | mode undo
//   library <name>                  the library "Library Name" names once the files are in place
//   previous <name>                 the library active before (when known)
//   keep <set>                      the set that keeps what the switch replaces (when any)
//   copy <folder>\t<name>\t<temporary>\t<backup>\t<1 when the target existed, else 0>
//   aside <folder>\t<name>\t<backup>  a file that only leaves, to a backup the set takes later
//   aside <folder>\t<name>            a file that leaves straight into the set
//   end
// A rename has "rename <from>\t<to>[\t<passing name>]" on its third line, then "library <to>"
// when the library renamed is the active one, and no entries. Names are escaped as RecordText
// says.
struct SwitchJournal {
  // One file of the switch.
  struct Entry {
    enum class Kind {
      Copy,     // new content from source, staged as temporary; the old content goes to backup
      Aside,    // no new content: the target only moves to backup, which the set takes later
      IntoSet,  // no new content: the target moves straight into the switch's set
    };
    Kind kind = Kind::Copy;
    std::string folder;     // the target's folder
    std::string name;       // the target's name in it
    std::string temporary;  // Copy: the new content's name beside the target
    std::string backup;     // Copy, Aside: the name the old content waits under
    bool hadTarget = false; // the target existed before the switch

    // Not recorded: what only the switch that stages the entry knows.
    std::string source;     // Copy: the full path of the content it takes
    std::uint64_t size = 0;
    // Set by decode: the entry's line in the text, counted from 1.
    std::size_t line = 0;

    bool intoSet() const { return kind == Kind::IntoSet; }
    bool asideOnly() const { return kind == Kind::Aside; }
  };

  static constexpr const char* kFileName = ".molvane-switch";
  // The journal's path: a hidden file in the libraries root.
  static std::string path(const std::string& musicFolder);

  std::string musicFolder;  // not recorded: the journal lies in it
  bool undo = false;        // an abandoned switch: undone, not finished, at the next start
  std::string library;      // empty in a rename journal of a library that is not active
  std::string previous;     // the library active before; empty when not known
  std::string replacedSet;  // the set that keeps the replaced files; empty when none is kept
  std::vector<Entry> entries;
  // A rename journal has these and no entries.
  std::string renameFrom, renameTo;
  std::string renameVia;  // a change of case only: the name the folder passes by
  bool isRename() const { return !renameFrom.empty(); }

  // The folders the entries change, each once, in the order the entries name them.
  std::vector<std::string> folders() const;
  // Whether any file leaves straight into the set.
  bool anyIntoSet() const;

  std::string encode() const;
  // Strict: anything but a whole journal as encode writes it is refused (false). Records each
  // entry's line.
  static bool decode(const std::string& text, SwitchJournal& journal);

  // Where the journal strays from the iTunes folder, the library folders of its music folder
  // and the temporaries a switch makes, in words for the user naming the line of journalFile
  // (as shown) that does; empty when it stays inside them. Paths are shown with shownPath.
  std::string strayEntry(const std::string& journalFile,
                         const std::function<std::string(const std::string&)>& shownPath) const;

  // The names of the temporaries. One switch's are told from another's by a random token.
  static std::string newToken();
  static std::string temporaryName(const std::string& token, std::size_t entry);  // ".new"
  static std::string backupName(const std::string& token, std::size_t entry);     // ".old"
  // The name a library's folder passes by while only the case of its name changes: hidden from
  // the scans, and not a temporary's name, which the start-up sweep removes with what it holds.
  static std::string renameStepName(const std::string& token);
};
