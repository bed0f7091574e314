/*
 * Models a disk and a registry in memory so that every change the program makes is both applied at
 * once to a live state and recorded as a Step on a shared timeline, from which crash states can be
 * built. Files and folders are nodes of an Image, addressed by backslash paths walked from node 0.
 * Each public file call checks its inputs against the live image, then goes through the private
 * helpers make, write, move, remove, flushFile and flush, which are the only places steps are
 * recorded. A Windows-kind registry records its own value and flush steps, while a Linux-kind
 * registry stores the local-machine keys as a hive file written through the model disk, so they
 * take that disk's steps. Reads never record anything.
 */
#include "CrashModel.h"

#include <algorithm>
#include <cstring>

namespace crash {

namespace {

// Splits on backslashes and drops empty pieces, so "C:\\Users\\me" gives C:, Users, me, and
// doubled or trailing backslashes add nothing; an empty path gives no parts, which Image::find
// reads as node 0.
std::vector<std::string> partsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = path.find('\\', begin);
    std::string part = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (!part.empty()) parts.push_back(std::move(part));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

// "C:\\a\\b.txt" gives "C:\\a"; a path with no backslash gives an empty folder, which place reads
// as a name directly under node 0.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

fs::Result failed(fs::Error error, const char* reason) { return {error, reason}; }

// The order NTFS lists a folder in: unit by unit after upper-casing.
std::string upper(const std::string& name) {
  // Only ASCII a to z change; other bytes, including non-ASCII ones, sort by their raw value.
  std::string out = name;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// Renders the tree one line per node in the entries' map order, so equal trees give equal text;
// file lines carry the size before the data. The root is printed with an empty path, so its
// children's paths start with a backslash.
void describe(const Image& image, NodeId node, const std::string& path, std::string& out) {
  const Node& n = image.nodes[node];
  if (!n.folder) {
    out += "F " + path + " " + std::to_string(n.data.size()) + ":" + n.data + "\n";
    return;
  }
  out += "D " + path + "\n";
  for (const auto& [name, child] : n.entries) describe(image, child, path + "\\" + name, out);
}

// Same walk as describe, but into a map from path to file content, with folders marked "<folder>".
void list(const Image& image, NodeId node, const std::string& path,
          std::map<std::string, std::string>& out) {
  const Node& n = image.nodes[node];
  if (!n.folder) {
    out[path] = n.data;
    return;
  }
  out[path] = "<folder>";
  for (const auto& [name, child] : n.entries) list(image, child, path + "\\" + name, out);
}

// Index 0 is the current-user root and index 1 the local-machine root; pathOf, setValue and
// hiveText rely on this order.
const char* const kRootNames[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

}  // namespace

// Walks from node 0; a file met before the last part, or any missing part, gives kNoNode.
NodeId Image::find(const std::string& path) const {
  NodeId at = 0;
  for (const std::string& part : partsOf(path)) {
    const Node& n = nodes[at];
    if (!n.folder) return kNoNode;
    const auto it = n.entries.find(part);
    if (it == n.entries.end()) return kNoNode;
    at = it->second;
  }
  return at;
}

// A missing path gives an empty map; otherwise the keys are the given path and every path below
// it.
std::map<std::string, std::string> Image::listing(const std::string& path) const {
  std::map<std::string, std::string> out;
  const NodeId node = find(path);
  if (node != kNoNode) list(*this, node, path, out);
  return out;
}

std::string Image::text() const {
  std::string out;
  describe(*this, 0, "", out);
  return out;
}

// ---------------------------------------------------------------- the disk

bool ModelFileSystem::place(const std::string& path, Place& out) {
  // Splits the path into its parent folder and last name, for example "C:\\a\\b" into "C:\\a" and
  // "b". False when the parent is missing or is a file, or the name is empty (trailing backslash);
  // true with node kNoNode when the name is free.
  const std::string folder = folderOf(path);
  out.folder = live_.find(folder);
  out.name = folder.empty() ? path : path.substr(folder.size() + 1);
  if (out.folder == kNoNode || !live_.nodes[out.folder].folder || out.name.empty()) return false;
  const auto& entries = live_.nodes[out.folder].entries;
  const auto it = entries.find(out.name);
  out.node = it == entries.end() ? kNoNode : it->second;
  return true;
}

// A node's id is its index in nodes; nodes are never taken out of the vector, so ids in older
// steps stay valid after a remove. An entry already under the name is replaced in the live image.
NodeId ModelFileSystem::make(const Place& at, bool folder, const std::string& what) {
  const auto node = static_cast<NodeId>(live_.nodes.size());
  live_.nodes.push_back(Node{folder, {}, {}});
  live_.nodes[at.folder].entries[at.name] = node;
  Step s;
  s.kind = Step::Kind::Make;
  s.node = node;
  s.to = at.folder;
  s.toName = at.name;
  s.data = folder ? "folder" : "";
  s.what = what;
  timeline_.add(std::move(s));
  return node;
}

// The data replaces the node's content whole, and the step carries all of it, so a crash state can
// show either the old or the new content.
void ModelFileSystem::write(NodeId node, const std::string& data, const std::string& what) {
  live_.nodes[node].data = data;
  Step s;
  s.kind = Step::Kind::Write;
  s.node = node;
  s.data = data;
  s.what = what;
  timeline_.add(std::move(s));
}

// With flushesFiles off no step is recorded at all, so the model then treats no file as ever made
// durable by a flush.
void ModelFileSystem::flushFile(NodeId node, const std::string& what) {
  if (!flushesFiles) return;
  Step s;
  s.kind = Step::Kind::FlushFile;
  s.node = node;
  s.what = what;
  timeline_.add(std::move(s));
}

void ModelFileSystem::flush(NodeId folder, const std::string& what) {
  if (!flushesFolders) return;
  Step s;
  s.kind = Step::Kind::FlushFolder;
  s.node = folder;
  s.what = what;
  timeline_.add(std::move(s));
}

// The caller must have filled from.node; an entry already at the target name is dropped from that
// folder, as a replacing rename does.
void ModelFileSystem::move(const Place& from, const Place& to, const std::string& what) {
  live_.nodes[from.folder].entries.erase(from.name);
  live_.nodes[to.folder].entries[to.name] = from.node;
  Step s;
  s.kind = Step::Kind::Move;
  s.node = from.node;
  s.from = from.folder;
  s.fromName = from.name;
  s.to = to.folder;
  s.toName = to.name;
  s.what = what;
  timeline_.add(std::move(s));
}

void ModelFileSystem::remove(const Place& at, const std::string& what) {
  live_.nodes[at.folder].entries.erase(at.name);
  Step s;
  s.kind = Step::Kind::Remove;
  s.node = at.node;
  s.from = at.folder;
  s.fromName = at.name;
  s.what = what;
  timeline_.add(std::move(s));
}

// The mask is what follows the last backslash, as in "C:\\Music\\*". "." and ".." are listed as
// folders when the mask matches them; the stable sort keeps map order for names that are equal
// once upper-cased.
std::vector<fs::DirEntry> ModelFileSystem::findEntries(const std::string& searchPath) {
  std::vector<fs::DirEntry> out;
  const std::string folder = folderOf(searchPath);
  const std::string mask = searchPath.substr(folder.size() + 1);
  const NodeId node = live_.find(folder);
  if (node == kNoNode || !live_.nodes[node].folder) return out;
  for (const char* dots : {".", ".."})
    if (fs::matchesSearchMask(dots, mask)) out.push_back({dots, true});
  for (const auto& [name, child] : live_.nodes[node].entries)
    if (fs::matchesSearchMask(name, mask)) out.push_back({name, live_.nodes[child].folder});
  std::stable_sort(out.begin(), out.end(), [](const fs::DirEntry& a, const fs::DirEntry& b) {
    return upper(a.name) < upper(b.name);
  });
  return out;
}

fs::EntryKind ModelFileSystem::kindOf(const std::string& path) {
  const NodeId node = live_.find(path);
  if (node == kNoNode) return fs::EntryKind::Missing;
  return live_.nodes[node].folder ? fs::EntryKind::Directory : fs::EntryKind::File;
}

// Counts only calls where either path ends with heldName: the first heldSkip of them pass, the
// next heldTries fail, the rest pass. With skip 1 and tries 2, matching calls 2 and 3 fail and
// call 4 passes. Of the calls here, copyToNew, copyFile, renameReplaceUnflushed, removeFile and
// writeFile consult it.
bool ModelFileSystem::held(const std::string& path, const std::string& other) {
  if (heldTries <= 0 || heldName.empty()) return false;
  auto ends = [this](const std::string& p) {
    return p.size() >= heldName.size() &&
           p.compare(p.size() - heldName.size(), heldName.size(), heldName) == 0;
  };
  if (!ends(path) && !ends(other)) return false;
  if (heldSkip > 0) {
    --heldSkip;
    return false;
  }
  --heldTries;
  return true;
}

namespace {

// Marked inUse on top of AccessDenied.
fs::Result heldFailure() {
  fs::Result r{fs::Error::AccessDenied, "The file is open in another program"};
  r.inUse = true;
  return r;
}

}  // namespace

// The parent must exist; any entry of the same name, file or folder, fails with Exists. No flush
// is recorded.
fs::Result ModelFileSystem::createDirectory(const std::string& path) {
  Place at;
  if (!place(path, at)) return failed(fs::Error::NotFound, "No such folder");
  if (at.node != kNoNode) return failed(fs::Error::Exists, "It exists");
  make(at, true, "make folder " + path);
  return fs::Result::success();
}

// Only an empty folder can be removed; a file at the path fails with Other, not NotFound.
fs::Result ModelFileSystem::removeDirectory(const std::string& path) {
  Place at;
  if (!place(path, at) || at.node == kNoNode) return failed(fs::Error::NotFound, "No such folder");
  if (!live_.nodes[at.node].folder) return failed(fs::Error::Other, "Not a folder");
  if (!live_.nodes[at.node].entries.empty()) return failed(fs::Error::Other, "Folder not empty");
  remove(at, "remove folder " + path);
  return fs::Result::success();
}

// The model keeps no attributes, so both calls succeed without recording a step.
fs::Result ModelFileSystem::setHidden(const std::string&) { return fs::Result::success(); }

fs::Result ModelFileSystem::canReplace(const std::string&) { return fs::Result::success(); }

// Steps come in the order make, write, then one progress call with the whole size, then the flush.
// A cancel records a remove after the make and write, so crash states can still hold the unflushed
// copy. The target must not exist.
fs::Result ModelFileSystem::copyToNew(const std::string& source, const std::string& target,
                                      const fs::CopyProgress& progress) {
  if (held(source, target)) return heldFailure();
  const NodeId from = live_.find(source);
  if (from == kNoNode) return failed(fs::Error::NotFound, "No such file");
  if (live_.nodes[from].folder) return failed(fs::Error::IsDirectory, "Is a folder");
  Place at;
  if (!place(target, at)) return failed(fs::Error::NotFound, "No such folder");
  if (at.node != kNoNode) return failed(fs::Error::Exists, "It exists");
  const std::string data = live_.nodes[from].data;
  at.node = make(at, false, "make " + target);
  write(at.node, data, "write " + target);
  if (progress && !progress(data.size())) {
    remove(at, "remove " + target);
    return failed(fs::Error::Cancelled, "Cancelled");
  }
  flushFile(at.node, "flush " + target);
  return fs::Result::success();
}

// Writes the data to a temporary file in the same folder, flushes it, renames it over the target
// and flushes the folder, so a cut leaves either the old file or the whole new one once the rename
// is durable. The counter is per disk: the first temporary is named prefix plus "copy-1". A
// missing target is simply created by the rename.
fs::Result ModelFileSystem::replaceWhole(const std::string& path, const std::string& data) {
  Place at;
  if (!place(path, at)) return failed(fs::Error::NotFound, "No such folder");
  if (at.node != kNoNode && live_.nodes[at.node].folder)
    return failed(fs::Error::IsDirectory, "Is a folder");
  Place temporary = at;
  temporary.name = std::string(fs::kTemporaryPrefix) + "copy-" + std::to_string(++temporaries_);
  temporary.node = make(temporary, false, "make " + folderOf(path) + "\\" + temporary.name);
  write(temporary.node, data, "write " + folderOf(path) + "\\" + temporary.name);
  flushFile(temporary.node, "flush " + folderOf(path) + "\\" + temporary.name);
  move(temporary, at, "rename " + folderOf(path) + "\\" + temporary.name + " -> " + path);
  flush(at.folder, "flush folder " + folderOf(path));
  return fs::Result::success();
}

// Progress is asked before any step, so a cancel leaves the disk and timeline untouched.
fs::Result ModelFileSystem::copyFile(const std::string& source, const std::string& target,
                                     const fs::CopyProgress& progress) {
  if (held(source, target)) return heldFailure();
  const NodeId from = live_.find(source);
  if (from == kNoNode) return failed(fs::Error::NotFound, "No such file");
  if (live_.nodes[from].folder) return failed(fs::Error::IsDirectory, "Is a folder");
  const std::string data = live_.nodes[from].data;
  if (progress && !progress(data.size())) return failed(fs::Error::Cancelled, "Cancelled");
  return replaceWhole(target, data);
}

// Files only: a folder as the source or the target fails, and an existing file target is replaced.
// No flush is recorded.
fs::Result ModelFileSystem::renameReplaceUnflushed(const std::string& from, const std::string& to) {
  if (held(from, to)) return heldFailure();
  Place a, b;
  if (!place(from, a) || a.node == kNoNode) return failed(fs::Error::NotFound, "No such file");
  if (!place(to, b)) return failed(fs::Error::NotFound, "No such folder");
  if (live_.nodes[a.node].folder || (b.node != kNoNode && live_.nodes[b.node].folder))
    return failed(fs::Error::IsDirectory, "Is a folder");
  move(a, b, "rename " + from + " -> " + to);
  return fs::Result::success();
}

// Flushes the destination folder first, then the source folder if it differs; a failed rename
// records no flushes.
fs::Result ModelFileSystem::renameReplace(const std::string& from, const std::string& to) {
  if (fs::Result r = renameReplaceUnflushed(from, to); !r) return r;
  flush(live_.find(folderOf(to)), "flush folder " + folderOf(to));
  if (folderOf(from) != folderOf(to))
    flush(live_.find(folderOf(from)), "flush folder " + folderOf(from));
  return fs::Result::success();
}

// Unlike renameReplace, the target must not exist, and a held file is never consulted.
fs::Result ModelFileSystem::renameFolder(const std::string& from, const std::string& to) {
  Place a, b;
  if (!place(from, a) || a.node == kNoNode) return failed(fs::Error::NotFound, "No such folder");
  if (!place(to, b)) return failed(fs::Error::NotFound, "No such folder");
  if (b.node != kNoNode) return failed(fs::Error::Exists, "It exists");
  move(a, b, "rename folder " + from + " -> " + to);
  flush(b.folder, "flush folder " + folderOf(to));
  if (a.folder != b.folder) flush(a.folder, "flush folder " + folderOf(from));
  return fs::Result::success();
}

fs::Result ModelFileSystem::flushFolder(const std::string& folder) {
  const NodeId node = live_.find(folder);
  if (node == kNoNode || !live_.nodes[node].folder) return failed(fs::Error::NotFound, "No such folder");
  flush(node, "flush folder " + folder);
  return fs::Result::success();
}

fs::Result ModelFileSystem::removeFile(const std::string& path) {
  if (held(path)) return heldFailure();
  Place at;
  if (!place(path, at) || at.node == kNoNode) return failed(fs::Error::NotFound, "No such file");
  if (live_.nodes[at.node].folder) return failed(fs::Error::IsDirectory, "Is a folder");
  remove(at, "remove " + path);
  return fs::Result::success();
}

fs::Result ModelFileSystem::writeFile(const std::string& path, const std::string& data) {
  if (held(path)) return heldFailure();
  return replaceWhole(path, data);
}

// Reads the live image, that is, the latest state of the run, not any crash state.
fs::Result ModelFileSystem::readFile(const std::string& path, std::string& data) {
  const NodeId node = live_.find(path);
  if (node == kNoNode) return failed(fs::Error::NotFound, "No such file");
  if (live_.nodes[node].folder) return failed(fs::Error::IsDirectory, "Is a folder");
  data = live_.nodes[node].data;
  return fs::Result::success();
}

// A missing path and a folder both give 0, the same as an empty file.
std::uint64_t ModelFileSystem::fileSize(const std::string& path) {
  const NodeId node = live_.find(path);
  return node == kNoNode || live_.nodes[node].folder ? 0 : live_.nodes[node].data.size();
}

// ---------------------------------------------------------------- the registry

ModelRegistry::ModelRegistry(RegistryKind kind, HiveFormat::Hive& live, ModelFileSystem& disk,
                             Timeline& timeline, std::string hivePath)
    : kind_(kind), live_(live), disk_(disk), timeline_(timeline), hivePath_(std::move(hivePath)) {}

// An unknown or closed handle gives an empty string, which every caller returns as kInvalidHandle.
std::string ModelRegistry::pathOf(reg::Handle key) const {
  if (key == reg::kCurrentUser) return kRootNames[0];
  if (key == reg::kLocalMachine) return kRootNames[1];
  const auto it = open_.find(key);
  return it == open_.end() ? std::string() : it->second;
}

// The access mask is ignored, and a missing key fails rather than being created. Handles come from
// a counter, so an empty subKey gives a new handle for the same path.
long ModelRegistry::openKey(reg::Handle parent, const std::string& subKey, std::uint32_t,
                            reg::Handle* result) {
  const std::string base = pathOf(parent);
  if (base.empty()) return reg::kInvalidHandle;
  const std::string path = subKey.empty() ? base : base + "\\" + subKey;
  if (!live_.exists(path)) return reg::kFileNotFound;
  *result = next_++;
  open_[*result] = path;
  return reg::kSuccess;
}

// Follows the two-call size protocol: a buffer that is too small gets the needed size and
// kMoreData; a null data pointer with a size just reports the size.
long ModelRegistry::queryValue(reg::Handle key, const std::string& name, std::uint32_t* type,
                               std::uint8_t* data, std::uint32_t* size) {
  const std::string path = pathOf(key);
  if (path.empty()) return reg::kInvalidHandle;
  const HiveFormat::Key* k = live_.find(path);
  const HiveFormat::Value* v = k ? k->find(name) : nullptr;
  if (!v) return reg::kFileNotFound;
  if (type) *type = v->type;
  const auto needed = static_cast<std::uint32_t>(v->data.size());
  if (data && size && *size < needed) {
    *size = needed;
    return reg::kMoreData;
  }
  if (data && needed) std::memcpy(data, v->data.data(), needed);
  if (size) *size = needed;
  return reg::kSuccess;
}

// The live hive changes first for either kind, even if the later disk write fails. Linux: each
// value at or below the local-machine root rewrites the whole hive file through writeFile, so it
// takes that disk's temporary, rename and flush steps, and a held hive file fails as kWriteFault;
// current-user values never reach the disk. Windows: one SetValue step is recorded.
long ModelRegistry::setValue(reg::Handle key, const std::string& name, std::uint32_t type,
                             const std::uint8_t* data, std::uint32_t size) {
  const std::string path = pathOf(key);
  if (path.empty()) return reg::kInvalidHandle;
  std::vector<std::uint8_t> bytes(data, data + size);
  live_.ensure(path).set(name, type, bytes);
  if (kind_ == RegistryKind::Linux) {
    if (HiveFormat::isAtOrBelow(path, kRootNames[1]) && !disk_.writeFile(hivePath_, hiveText(live_)))
      return reg::kWriteFault;
    return reg::kSuccess;
  }
  Step s;
  s.kind = Step::Kind::SetValue;
  s.key = path;
  s.value = {name, type, std::move(bytes)};
  s.what = "set " + path + "\\" + name;
  timeline_.add(std::move(s));
  return reg::kSuccess;
}

// On Linux nothing is recorded, since the value already went to disk through the file steps.
long ModelRegistry::flushKey(reg::Handle key) {
  const std::string path = pathOf(key);
  if (path.empty()) return reg::kInvalidHandle;
  if (kind_ == RegistryKind::Windows && flushesKeys) {
    Step s;
    s.kind = Step::Kind::FlushKey;
    s.key = path;
    s.what = "flush key " + path;
    timeline_.add(std::move(s));
  }
  return reg::kSuccess;
}

// An unknown handle is erased silently and still reports success.
long ModelRegistry::closeKey(reg::Handle key) {
  open_.erase(key);
  return reg::kSuccess;
}

// Builds a fresh hive holding only the keys at or below the local-machine root, so current-user
// keys never appear in the file.
std::string ModelRegistry::hiveText(const HiveFormat::Hive& registry) {
  HiveFormat::Hive machine;
  for (const HiveFormat::Key& k : registry.keys())
    if (HiveFormat::isAtOrBelow(k.path(), kRootNames[1])) machine.add(k.path()) = k;
  return HiveFormat::write(machine);
}

}  // namespace crash
