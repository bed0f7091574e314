#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/FileSystem.h"
#include "registry/HiveFormat.h"
#include "registry/RegistryBackend.h"

// A disk and a registry that remember what reached the disk, for proving that a power cut at any
// instant loses nothing.
//
// The model, weaker than NTFS and ext4 in their default modes (so that what survives it survives
// them):
// - Every call the program makes is broken into the steps a file system takes: a name made,
//   moved or removed in a folder; a file's data written; a file or a folder flushed. A power cut
//   may fall between any two steps.
// - A file's data written since its last flush may come back lost (as it was at that flush, or
//   empty for a new file), whole, cut short (its first half), or as zeros of its full length.
// - A name made, moved or removed in a folder since that folder's last flush may be lost, each
//   independently of the others, in that folder or any other; the ones kept are applied in the
//   program's order. A move between two folders is one step, kept or lost whole; it is durable
//   once both folders have been flushed after it. A flush makes durable only what came before it.
// - Windows' registry: a value set since its key's last flush may be lost, each independently.
//   Linux's file hives are ordinary files of the disk above, written as FileHiveRegistry writes
//   them: the whole hive to a temporary in the same folder, flushed, renamed over the hive, and
//   the folder flushed.
// Names are compared exactly; the program's paths use "\" separators, the first part a drive.
namespace crash {

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = ~NodeId{0};

struct Node {
  bool folder = false;
  std::string data;
  std::map<std::string, NodeId> entries;  // a folder's names
};

// What a disk holds: nodes by id. Node 0 is the top, whose names are the drives.
struct Image {
  std::vector<Node> nodes = {Node{true, {}, {}}};

  NodeId find(const std::string& path) const;
  // Every file and folder at and below path, by full path; a folder's content is "<folder>".
  std::map<std::string, std::string> listing(const std::string& path) const;
  // The whole disk as text: equal texts, equal disks.
  std::string text() const;
};

enum class RegistryKind {
  Windows,  // values written lazily, made durable by RegFlushKey
  Linux,    // hive files on the disk
};

struct Step {
  enum class Kind { Make, Move, Remove, Write, FlushFile, FlushFolder, SetValue, FlushKey };
  Kind kind = Kind::Make;
  NodeId node = 0;                   // the file or folder made, moved, removed, written or flushed
  NodeId from = kNoNode, to = kNoNode;  // folders: Make in to, Remove in from, Move from -> to
  std::string fromName, toName;
  std::string data;                  // Write: the file's whole new data
  std::string key;                   // SetValue, FlushKey: the key's full path
  HiveFormat::Value value;           // SetValue
  std::string what;                  // the step in words, for reports
};

// The steps of a run, in order: the disk and the registry record into the same timeline.
class Timeline {
public:
  void add(Step step) { steps_.push_back(std::move(step)); }
  const std::vector<Step>& steps() const { return steps_; }
  void clear() { steps_.clear(); }

private:
  std::vector<Step> steps_;
};

// A disk's state and its registry's, as one run starts or as a power cut leaves them.
struct World {
  Image disk;
  HiveFormat::Hive registry;  // every root's keys, Windows' model; Linux's lives on the disk
};

// The disk as the program sees it while it runs, recording each step into the timeline.
class ModelFileSystem : public fs::FileSystem {
public:
  ModelFileSystem(Image& live, Timeline& timeline) : live_(live), timeline_(timeline) {}

  std::vector<fs::DirEntry> findEntries(const std::string& searchPath) override;
  fs::EntryKind kindOf(const std::string& path) override;
  fs::Result createDirectory(const std::string& path) override;
  fs::Result removeDirectory(const std::string& path) override;
  fs::Result setHidden(const std::string& path) override;
  fs::Result canReplace(const std::string& path) override;
  fs::Result copyFile(const std::string& source, const std::string& target,
                      const fs::CopyProgress& progress = {}) override;
  fs::Result copyToNew(const std::string& source, const std::string& target,
                       const fs::CopyProgress& progress = {}) override;
  fs::Result renameReplace(const std::string& from, const std::string& to) override;
  fs::Result renameReplaceUnflushed(const std::string& from, const std::string& to) override;
  fs::Result flushFolder(const std::string& folder) override;
  fs::Result renameFolder(const std::string& from, const std::string& to) override;
  fs::Result removeFile(const std::string& path) override;
  fs::Result writeFile(const std::string& path, const std::string& data) override;
  fs::Result readFile(const std::string& path, std::string& data) override;
  std::uint64_t fileSize(const std::string& path) override;
  std::string shownPath(const std::string& path) override { return path; }

  // What no careful program does, for showing that the explorer catches it: data or folders
  // that are never flushed, whatever the program asks.
  bool flushesFiles = true;
  bool flushesFolders = true;
  // Another program has the file whose path ends so open for its first heldTries tries: a copy
  // from it, a rename, removal or write of it answers a failure worth trying again, doing nothing.
  // The tries before those (steps that find it free) are heldSkip.
  std::string heldName;
  int heldTries = 0;
  int heldSkip = 0;

private:
  struct Place {
    NodeId folder = kNoNode;
    std::string name;
    NodeId node = kNoNode;  // what the name holds now, if anything
  };
  bool place(const std::string& path, Place& out);
  NodeId make(const Place& at, bool folder, const std::string& what);
  void write(NodeId node, const std::string& data, const std::string& what);
  void flushFile(NodeId node, const std::string& what);
  void flush(NodeId folder, const std::string& what);
  void move(const Place& from, const Place& to, const std::string& what);
  void remove(const Place& at, const std::string& what);
  // Whether a step on these paths finds one held, counting the try.
  bool held(const std::string& path, const std::string& other = {});
  // A temporary beside the target, written whole and flushed, then renamed over it.
  fs::Result replaceWhole(const std::string& path, const std::string& data);

  Image& live_;
  Timeline& timeline_;
  int temporaries_ = 0;
};

// The registry as the program sees it while it runs. Keys exist only where the world has them.
class ModelRegistry : public reg::Backend {
public:
  // hivePath: where the Linux model keeps HKEY_LOCAL_MACHINE's hive on the disk.
  ModelRegistry(RegistryKind kind, HiveFormat::Hive& live, ModelFileSystem& disk,
                Timeline& timeline, std::string hivePath);

  long openKey(reg::Handle parent, const std::string& subKey, std::uint32_t access,
               reg::Handle* result) override;
  long queryValue(reg::Handle key, const std::string& name, std::uint32_t* type,
                  std::uint8_t* data, std::uint32_t* size) override;
  long setValue(reg::Handle key, const std::string& name, std::uint32_t type,
                const std::uint8_t* data, std::uint32_t size) override;
  long closeKey(reg::Handle key) override;
  long flushKey(reg::Handle key) override;

  // A registry that never flushes a key, however it is asked: Windows' lazy writes for a
  // program that never calls RegFlushKey.
  bool flushesKeys = true;

  // HKEY_LOCAL_MACHINE's keys as the hive file holds them.
  static std::string hiveText(const HiveFormat::Hive& registry);

private:
  std::string pathOf(reg::Handle key) const;

  RegistryKind kind_;
  HiveFormat::Hive& live_;
  ModelFileSystem& disk_;
  Timeline& timeline_;
  std::string hivePath_;
  std::map<reg::Handle, std::string> open_;
  reg::Handle next_ = 0x1000;
};

}  // namespace crash
