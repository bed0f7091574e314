#include "CrashExplorer.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include "ActiveLibraryRecord.h"
#include "Locations.h"
#include "ShortcutRecord.h"

namespace crash {

namespace {

const char* const kCurrentUser = "HKEY_CURRENT_USER";
const char* const kDrive = "C:";
// Where the Linux model keeps the settings' hive, which is checked by its values.
const char* const kConfigFolder = "C:\\config";

// ---------------------------------------------------------------- what a power cut leaves

// One thing a power cut may or may not have let reach the disk.
struct Pending {
  enum class Kind { Name, Data, Value } kind;
  std::size_t step;  // the step it comes from
  int options;       // 0: as the program left it
};

// A file's data: whole (0), lost (1), its first half (2), zeros (3).
const char* const kDataFates[] = {"whole", "lost", "cut to its first half", "zeros"};

struct Instant {
  std::vector<bool> durable;     // per step before the instant: a name step or value on the disk
  std::vector<Pending> pending;
  // Per file node: the data the disk surely holds, when it was written during the run.
  std::map<NodeId, std::string> flushedData;
};

bool isNameStep(const Step& s) {
  return s.kind == Step::Kind::Make || s.kind == Step::Kind::Move || s.kind == Step::Kind::Remove;
}

Instant instantAt(const std::vector<Step>& steps, std::size_t k, const Image& start) {
  Instant at;
  at.durable.assign(k, false);
  for (std::size_t j = 0; j < k; ++j) {
    const Step& s = steps[j];
    if (isNameStep(s)) {
      // Durable once every folder it changes has been flushed after it.
      bool all = true;
      for (NodeId folder : {s.from, s.to}) {
        if (folder == kNoNode) continue;
        bool flushed = false;
        for (std::size_t i = j + 1; i < k && !flushed; ++i)
          flushed = steps[i].kind == Step::Kind::FlushFolder && steps[i].node == folder;
        all = all && flushed;
      }
      at.durable[j] = all;
      if (!all) at.pending.push_back({Pending::Kind::Name, j, 2});
    } else if (s.kind == Step::Kind::SetValue) {
      bool flushed = false;
      for (std::size_t i = j + 1; i < k && !flushed; ++i)
        flushed = steps[i].kind == Step::Kind::FlushKey && steps[i].key == s.key;
      at.durable[j] = flushed;
      if (!flushed) at.pending.push_back({Pending::Kind::Value, j, 2});
    }
  }
  // Data: the last write before the file's last flush is on the disk; a later one may not be.
  std::map<NodeId, std::size_t> lastWrite, lastFlushedWrite;
  for (std::size_t j = 0; j < k; ++j) {
    const Step& s = steps[j];
    if (s.kind == Step::Kind::Write) lastWrite[s.node] = j;
    if (s.kind == Step::Kind::FlushFile && lastWrite.count(s.node))
      lastFlushedWrite[s.node] = lastWrite[s.node];
  }
  for (const auto& [node, j] : lastWrite) {
    const auto flushed = lastFlushedWrite.find(node);
    if (flushed != lastFlushedWrite.end()) {
      at.flushedData[node] = steps[flushed->second].data;
      if (flushed->second == j) continue;
    } else {
      at.flushedData[node] = node < start.nodes.size() ? start.nodes[node].data : std::string();
    }
    at.pending.push_back({Pending::Kind::Data, j, 4});
  }
  return at;
}

// The disk and registry after a power cut at the instant, with each pending thing's fate.
World cutAt(const World& start, const std::vector<Step>& steps, const Instant& at,
            const std::vector<int>& fate, std::size_t nodes) {
  World w = start;
  for (std::size_t id = w.disk.nodes.size(); id < nodes; ++id) w.disk.nodes.push_back(Node{});
  std::map<std::size_t, int> fateOf;
  for (std::size_t i = 0; i < at.pending.size(); ++i) fateOf[at.pending[i].step] = fate[i];
  for (std::size_t j = 0; j < at.durable.size(); ++j) {
    const Step& s = steps[j];
    const auto f = fateOf.find(j);
    const bool kept = at.durable[j] || (f != fateOf.end() && f->second == 0);
    if (!kept) continue;
    auto& nodesOf = w.disk.nodes;
    switch (s.kind) {
      case Step::Kind::Make:
        nodesOf[s.node].folder = s.data == "folder";
        nodesOf[s.to].entries[s.toName] = s.node;
        break;
      case Step::Kind::Move: {
        auto& from = nodesOf[s.from].entries;
        const auto it = from.find(s.fromName);
        if (it != from.end() && it->second == s.node) from.erase(it);
        nodesOf[s.to].entries[s.toName] = s.node;
        break;
      }
      case Step::Kind::Remove: {
        auto& from = nodesOf[s.from].entries;
        const auto it = from.find(s.fromName);
        if (it != from.end() && it->second == s.node) from.erase(it);
        break;
      }
      case Step::Kind::SetValue:
        w.registry.ensure(s.key).set(s.value.name, s.value.type, s.value.data);
        break;
      default:
        break;
    }
  }
  // Folders made in the run that the cut lost still exist as nodes, unreachable; so do files.
  for (std::size_t j = 0; j < steps.size() && j < at.durable.size(); ++j)
    if (steps[j].kind == Step::Kind::Make) w.disk.nodes[steps[j].node].folder = steps[j].data == "folder";
  for (const auto& [node, data] : at.flushedData) w.disk.nodes[node].data = data;
  for (std::size_t i = 0; i < at.pending.size(); ++i) {
    if (at.pending[i].kind != Pending::Kind::Data) continue;
    const std::string& written = steps[at.pending[i].step].data;
    std::string& data = w.disk.nodes[steps[at.pending[i].step].node].data;
    switch (fate[i]) {
      case 0: data = written; break;
      case 1: break;  // what was flushed last
      case 2: data = written.substr(0, written.size() / 2); break;
      default: data = std::string(written.size(), '\0'); break;
    }
  }
  return w;
}

// ---------------------------------------------------------------- what the program must keep

struct Snapshot {
  // Every file and folder of the disk, but the user's records of the active library and of the
  // desktop shortcuts, the desktop, and the settings' own folder: the music folder, and wherever
  // an operation reads or writes outside it (a folder a library is brought in from, one an
  // export goes to).
  std::map<std::string, std::string> music;
  std::string record;  // that record's text; empty when there is none
  std::string shortcuts;  // the list of the desktop shortcuts; empty when there is none
  std::map<std::string, std::string> desktop;  // every file on the desktop
  std::map<std::string, HiveFormat::Value> settings;
  std::string unreadable;  // why the settings cannot be read back, if they cannot
};

// Linux keeps HKEY_LOCAL_MACHINE in a file on the disk: the registry a program starting on this
// disk finds is the system's volatile keys plus what that file holds.
std::string registryFromDisk(World& w, const HiveFormat::Hive& volatileKeys) {
  HiveFormat::Hive registry;
  for (const HiveFormat::Key& k : volatileKeys.keys())
    if (HiveFormat::isAtOrBelow(k.path(), kCurrentUser)) registry.add(k.path()) = k;
  const NodeId hive = w.disk.find(kHivePath);
  if (hive == kNoNode) {
    w.registry = registry;
    return "the settings file is missing";
  }
  try {
    const HiveFormat::Hive machine = HiveFormat::parse(w.disk.nodes[hive].data);
    for (const HiveFormat::Key& k : machine.keys()) registry.add(k.path()) = k;
  } catch (const HiveFormat::ParseError& e) {
    w.registry = registry;
    return "the settings file cannot be read (line " + std::to_string(e.line()) + ": " +
           e.reason() + ")";
  }
  w.registry = registry;
  return {};
}

Snapshot snapshotOf(const World& w) {
  Snapshot s;
  s.music = w.disk.listing(kDrive);
  for (auto it = s.music.begin(); it != s.music.end();)
    it = it->first.rfind(kConfigFolder, 0) == 0 || it->first.rfind(kDesktop, 0) == 0
             ? s.music.erase(it)
             : std::next(it);
  // Kept apart, so that a record out of step with the folders is named as such.
  if (const auto it = s.music.find(ActiveLibraryRecord::path(kMusicFolder)); it != s.music.end()) {
    s.record = it->second;
    s.music.erase(it);
  }
  if (const auto it = s.music.find(ShortcutRecord::path(kMusicFolder)); it != s.music.end()) {
    s.shortcuts = it->second;
    s.music.erase(it);
  }
  s.desktop = w.disk.listing(kDesktop);
  if (const HiveFormat::Key* key = w.registry.find(kSettingsKey))
    for (const HiveFormat::Value& v : key->values()) s.settings[v.name] = v;
  return s;
}

std::string shownValue(const HiveFormat::Value* v) {
  if (!v) return "(none)";
  if (v->type == reg::kSz) {
    std::string text(v->data.begin(), v->data.end());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return "\"" + text + "\"";
  }
  if (v->type == reg::kDword && v->data.size() == 4) return std::to_string(v->data[0]);
  return "(" + std::to_string(v->data.size()) + " bytes of type " + std::to_string(v->type) + ")";
}

std::string shownRecord(const std::string& text) {
  if (text.empty()) return "(none)";
  if (const std::optional<std::string> library = ActiveLibraryRecord::decode(text))
    return "\"" + *library + "\"";
  return "(" + std::to_string(text.size()) + " bytes that name no library)";
}

const HiveFormat::Value* valueIn(const Snapshot& s, const std::string& name) {
  const auto it = s.settings.find(name);
  return it == s.settings.end() ? nullptr : &it->second;
}

std::string firstDifference(const std::map<std::string, std::string>& got,
                            const std::map<std::string, std::string>& want) {
  for (const auto& [path, data] : want) {
    const auto it = got.find(path);
    if (it == got.end()) return path + " is missing";
    if (it->second != data)
      return path + " holds " + std::to_string(it->second.size()) + " bytes \"" +
             it->second.substr(0, 40) + "\", not \"" + data.substr(0, 40) + "\"";
  }
  for (const auto& [path, data] : got)
    if (!want.count(path)) return path + " should not be there";
  return {};
}

// What the program promises after any power cut, once it has started again: every library and
// the iTunes folder whole as before the operation or as after it, all of them the same side;
// "Library Name" naming the library the iTunes folder holds; the kept sets as on that side;
// none of its temporaries left; the settings readable, each value as before or as after.
std::string shortcutsBroken(const Snapshot& before, const Snapshot& after, const Snapshot& got,
                            const Snapshot& side, bool followFolders);

std::string broken(const Snapshot& before, const Snapshot& after, const Snapshot& got,
                   const std::vector<std::string>& said, bool shortcutsFollowFolders) {
  if (!got.unreadable.empty()) return got.unreadable;
  if (!said.empty()) return "the program said: " + said.front();
  for (const auto* files : {&got.music, &got.desktop})
    for (const auto& [path, data] : *files)
      if (path.find(std::string("\\") + fs::kTemporaryPrefix) != std::string::npos)
        return "a temporary is left: " + path;
  const Snapshot* side = nullptr;
  if (got.music == before.music) side = &before;
  else if (got.music == after.music) side = &after;
  if (!side)
    return "the folders are neither as before nor as after the operation: against before, " +
           firstDifference(got.music, before.music) + "; against after, " +
           firstDifference(got.music, after.music);
  const HiveFormat::Value* name = valueIn(got, "Library Name");
  const HiveFormat::Value* wanted = valueIn(*side, "Library Name");
  if (!(name && wanted && *name == *wanted) && !(!name && !wanted))
    return std::string("the folders are as ") + (side == &before ? "before" : "after") +
           " the operation, but \"Library Name\" is " + shownValue(name) + ", not " +
           shownValue(wanted);
  if (got.record != side->record)
    return std::string("the folders are as ") + (side == &before ? "before" : "after") +
           " the operation, but the record of the active library reads " + shownRecord(got.record) +
           ", not " + shownRecord(side->record);
  std::set<std::string> names;
  for (const auto& [n, v] : before.settings) names.insert(n);
  for (const auto& [n, v] : after.settings) names.insert(n);
  for (const std::string& n : names) {
    const HiveFormat::Value* v = valueIn(got, n);
    const HiveFormat::Value* b = valueIn(before, n);
    const HiveFormat::Value* a = valueIn(after, n);
    const bool asBefore = (v && b && *v == *b) || (!v && !b);
    const bool asAfter = (v && a && *v == *a) || (!v && !a);
    if (!asBefore && !asAfter)
      return "\"" + n + "\" reads " + shownValue(v) + ", neither " + shownValue(b) + " nor " +
             shownValue(a);
  }
  return shortcutsBroken(before, after, got, *side, shortcutsFollowFolders);
}

std::string shownShortcuts(const std::string& text) {
  if (text.empty()) return "(none)";
  const std::optional<std::vector<ShortcutRecord::Entry>> entries = ShortcutRecord::decode(text);
  if (!entries) return "(" + std::to_string(text.size()) + " bytes that list no shortcuts)";
  std::string out;
  for (const ShortcutRecord::Entry& e : *entries) out += (out.empty() ? "" : ", ") + e.path;
  return "[" + out + "]";
}

// The desktop shortcuts: their list, and each shortcut, as before or as after the operation;
// every shortcut the operation made is on the list, so that renaming or removing its library
// follows it; and where they follow the folders, on the folders' side.
std::string shortcutsBroken(const Snapshot& before, const Snapshot& after, const Snapshot& got,
                            const Snapshot& side, bool followFolders) {
  if (got.shortcuts != before.shortcuts && got.shortcuts != after.shortcuts)
    return "the list of desktop shortcuts reads " + shownShortcuts(got.shortcuts) + ", neither " +
           shownShortcuts(before.shortcuts) + " nor " + shownShortcuts(after.shortcuts);
  std::set<std::string> paths;
  for (const auto* s : {&before.desktop, &after.desktop, &got.desktop})
    for (const auto& [path, data] : *s) paths.insert(path);
  const auto at = [](const std::map<std::string, std::string>& m, const std::string& path) {
    const auto it = m.find(path);
    return it == m.end() ? std::optional<std::string>() : std::optional<std::string>(it->second);
  };
  const std::optional<std::vector<ShortcutRecord::Entry>> listed =
      ShortcutRecord::decode(got.shortcuts.empty() ? ShortcutRecord::encode({}) : got.shortcuts);
  for (const std::string& path : paths) {
    const std::optional<std::string> g = at(got.desktop, path);
    if (g != at(before.desktop, path) && g != at(after.desktop, path))
      return path + " is neither as before nor as after the operation";
    if (!g || at(before.desktop, path)) continue;
    bool onList = false;
    for (const ShortcutRecord::Entry& e : listed ? *listed : std::vector<ShortcutRecord::Entry>{})
      onList = onList || e.path == path;
    if (!onList) return path + " was made, but the list of desktop shortcuts does not name it";
  }
  if (followFolders && (got.shortcuts != side.shortcuts || got.desktop != side.desktop))
    return std::string("the folders are as ") + (&side == &before ? "before" : "after") +
           " the operation, but the desktop shortcuts are not: the list reads " +
           shownShortcuts(got.shortcuts);
  return {};
}

// ---------------------------------------------------------------- running the program

// Starts the program on a world, as after the power came back, and answers what it left.
struct Restart {
  Snapshot snapshot;
  std::vector<std::string> said;
  std::vector<Step> steps;  // what its start-up wrote
  World start;              // the world it started on
};

void settle(World& w, RegistryKind kind, const HiveFormat::Hive& volatileKeys,
            std::string& unreadable) {
  if (kind == RegistryKind::Linux) unreadable = registryFromDisk(w, volatileKeys);
}

Restart restart(const World& cut, RegistryKind kind, const HiveFormat::Hive& volatileKeys) {
  Restart r;
  r.start = cut;
  std::string unreadable;
  settle(r.start, kind, volatileKeys, unreadable);
  Run run(kind, r.start);
  {
    Program program(run.files, run.registry);
    r.said = program.reporter.messages;
    for (const std::string& text : program.reporter.informations) r.said.push_back(text);
  }
  r.steps = run.timeline.steps();
  r.snapshot = snapshotOf(run.live);
  r.snapshot.unreadable = unreadable;
  return r;
}

std::string describe(const std::vector<Step>& steps, const Instant& at,
                     const std::vector<int>& fate, std::size_t k) {
  std::string out = "power cut after step " + std::to_string(k) + " of " +
                    std::to_string(steps.size());
  if (k > 0) out += " (" + steps[k - 1].what + ")";
  std::string lost;
  for (std::size_t i = 0; i < at.pending.size(); ++i) {
    if (fate[i] == 0) continue;
    const Step& s = steps[at.pending[i].step];
    lost += "\n    " +
            (at.pending[i].kind == Pending::Kind::Data
                 ? s.what + ": " + kDataFates[fate[i]]
                 : s.what + ": lost");
  }
  return out + (lost.empty() ? ", nothing unflushed lost" : ", with" + lost);
}

std::size_t losses(const std::vector<int>& fate) {
  return static_cast<std::size_t>(std::count_if(fate.begin(), fate.end(), [](int f) { return f; }));
}

// Every combination of fates when there are few; else those with at most one loss, then a
// sample of the rest.
std::vector<std::vector<int>> fatesOf(const Instant& at, const Limits& limits, std::mt19937& random) {
  std::vector<std::vector<int>> out;
  std::size_t total = 1;
  bool many = false;
  for (const Pending& p : at.pending) {
    total *= static_cast<std::size_t>(p.options);
    if (total > limits.perInstant) {
      many = true;
      break;
    }
  }
  const std::size_t n = at.pending.size();
  if (!many) {
    std::vector<int> fate(n, 0);
    for (;;) {
      out.push_back(fate);
      std::size_t i = 0;
      while (i < n && ++fate[i] == at.pending[i].options) fate[i++] = 0;
      if (i == n) break;
    }
  } else {
    out.push_back(std::vector<int>(n, 0));
    for (std::size_t i = 0; i < n; ++i)
      for (int f = 1; f < at.pending[i].options; ++f) {
        std::vector<int> fate(n, 0);
        fate[i] = f;
        out.push_back(fate);
      }
    std::vector<int> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = 1;
    out.push_back(all);
    while (out.size() < limits.perInstant) {
      std::vector<int> fate(n);
      for (std::size_t i = 0; i < n; ++i)
        fate[i] = static_cast<int>(random() % static_cast<unsigned>(at.pending[i].options));
      out.push_back(fate);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return losses(a) < losses(b);
  });
  return out;
}

struct Search {
  const Snapshot& before;
  const Snapshot& after;
  const HiveFormat::Hive& volatileKeys;
  RegistryKind kind;
  const Limits& limits;
  Finding& finding;
  bool shortcutsFollowFolders;
  std::unordered_set<std::string> seen;
  std::mt19937 random;

  // Tries every state a cut of this run leaves; calls next with each new state's restart.
  void cutEach(const World& start, const std::vector<Step>& steps, std::size_t nodes,
               const std::function<void(const World&, const Restart&, const std::string&)>& next) {
    for (std::size_t k = 0; k <= steps.size(); ++k) {
      const Instant at = instantAt(steps, k, start.disk);
      for (const std::vector<int>& fate : fatesOf(at, limits, random)) {
        const World cut = cutAt(start, steps, at, fate, nodes);
        std::string key = cut.disk.text();
        for (const HiveFormat::Key& key2 : cut.registry.keys())
          for (const HiveFormat::Value& v : key2.values())
            key += key2.path() + "\\" + v.name + "=" + std::string(v.data.begin(), v.data.end());
        if (!seen.insert(key).second) continue;
        ++finding.states;
        const Restart r = restart(cut, kind, volatileKeys);
        const std::string what = describe(steps, at, fate, k);
        if (const std::string why =
                broken(before, after, r.snapshot, r.said, shortcutsFollowFolders);
            !why.empty()) {
          ++finding.broken;
          if (finding.smallest.empty() || k < finding.smallestInstant) {
            finding.smallest = what + "\n  breaks: " + why;
            finding.smallestInstant = k;
          }
        } else if (next) {
          next(cut, r, what);
        }
      }
    }
  }
};

std::size_t nodeCount(const World& start, const std::vector<Step>& steps) {
  std::size_t n = start.disk.nodes.size();
  for (const Step& s : steps)
    if (s.kind == Step::Kind::Make) n = std::max<std::size_t>(n, s.node + 1);
  return n;
}

}  // namespace

// ---------------------------------------------------------------- the program on a model

std::string Program::ModelTrash::moveToTrash(const std::string& folder) {
  const std::string bin = "C:\\Recycled";
  if (!files_.exists(bin)) files_.createDirectory(bin);
  const fs::Result moved =
      files_.renameFolder(folder, Locations::inFolder(bin, folder.substr(folder.rfind('\\') + 1)));
  return moved ? std::string() : moved.reason;
}

Program::Program(ModelFileSystem& files, reg::Backend& registry) {
  trash_ = std::make_unique<ModelTrash>(files);
  files_ = std::make_unique<fs::RetryingFileSystem>(files, pauses_);
  services_ = std::make_unique<Services>(
      Services{registry, *files_, shell_, clock_, "C:\\Program Files\\Zarnet\\Molvane\\Molvane.exe"});
  services_->trash = trash_.get();
  shortcuts_ = std::make_unique<TextShortcuts>(files, kDesktop);
  services_->shortcuts = shortcuts_.get();
  app_ = std::make_unique<TApplication>(backend_, reporter);
  app_->Title = "Molvane";
  form1_ = &app_->CreateForm<TForm1>(*services_);
  form2_ = &app_->CreateForm<TForm2>(form1_->globals(), form1_->view(), *services_);
  form1_->SetNameDialog(form2_);
}

Run::Run(RegistryKind kind, const World& start)
    : live(start), files(live.disk, timeline),
      registry(kind, live.registry, files, timeline, kHivePath) {}

std::string grouped(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

Finding explore(const Operation& operation, RegistryKind kind, const Limits& limits,
                const Runner& runner) {
  Finding finding;
  // The world before: laid out, every byte of it on the disk.
  World start;
  {
    Run setUp(kind, start);
    operation.setUp(setUp.files, setUp.live.registry);
    if (kind == RegistryKind::Linux) {
      for (const char* folder : {kConfigFolder, "C:\\config\\molvane", "C:\\config\\molvane\\registry"})
        setUp.files.createDirectory(folder);
      setUp.files.writeFile(kHivePath, ModelRegistry::hiveText(setUp.live.registry));
    }
    start = setUp.live;
  }
  const HiveFormat::Hive volatileKeys = start.registry;

  // The run, uncut.
  Run run(kind, start);
  if (runner) {
    runner(run, operation);
  } else {
    Program program(run.files, run.registry);
    if (!operation.atStart) {
      run.timeline.clear();  // starting is not the operation
      start = run.live;      // whatever starting changed is where the operation begins
    }
    run.files.heldName = operation.heldName;
    run.files.heldTries = operation.heldTries;
    run.files.heldSkip = operation.heldSkip;
    if (operation.act) operation.act(program);
    // A hold that never came to be tried would prove nothing.
    if (!operation.heldName.empty() && run.files.heldTries == operation.heldTries)
      throw std::logic_error(operation.name + ": \"" + operation.heldName + "\" was never held");
  }
  const std::vector<Step> steps = run.timeline.steps();
  finding.steps = steps.size();
  // What the program promises: the world before, or the world after, as it starts on them.
  const Snapshot before = restart(start, kind, volatileKeys).snapshot;
  const Snapshot after = restart(run.live, kind, volatileKeys).snapshot;
  // Every cut is held to the world after; that world itself must name the right library.
  if (!operation.recordAfter.empty() &&
      after.record != ActiveLibraryRecord::encode(operation.recordAfter)) {
    ++finding.broken;
    finding.smallest = "the operation, uncut, leaves the record of the active library reading " +
                       shownRecord(after.record) + ", not \"" + operation.recordAfter + "\"";
  }

  Search search{before,  after, volatileKeys, kind, limits, finding, operation.shortcutsFollowFolders,
                {},      std::mt19937(limits.seed)};
  if (!operation.cutRecoveryToo) {
    search.cutEach(start, steps, nodeCount(start, steps), {});
    return finding;
  }
  // Cut again while the program puts a cut run in order; only cuts that left something to put
  // in order, spread evenly up to the limit.
  std::size_t candidates = 0;
  search.cutEach(start, steps, nodeCount(start, steps),
                 [&](const World&, const Restart& r, const std::string&) {
                   if (!r.steps.empty()) ++candidates;
                 });
  const std::size_t every = std::max<std::size_t>(1, candidates / limits.recoveriesCut);
  Finding second;
  Search again{before,  after, volatileKeys, kind, limits, second, operation.shortcutsFollowFolders,
               {},      std::mt19937(limits.seed)};
  std::size_t index = 0;
  std::size_t firstStates = finding.states;
  search.seen.clear();
  finding.states = 0;
  finding.broken = 0;
  search.cutEach(start, steps, nodeCount(start, steps),
                 [&](const World&, const Restart& r, const std::string& first) {
                   if (r.steps.empty() || index++ % every) return;
                   const std::size_t brokenBefore = second.broken;
                   again.cutEach(r.start, r.steps, nodeCount(r.start, r.steps), {});
                   if (second.broken > brokenBefore && second.smallest.find(first) != 0)
                     second.smallest = first + "\n  then, while starting again, " + second.smallest;
                 });
  (void)firstStates;
  finding.states += second.states;
  finding.broken += second.broken;
  if (finding.smallest.empty()) finding.smallest = second.smallest;
  return finding;
}

}  // namespace crash
