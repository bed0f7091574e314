// Start-up recovery from a switch journal, on real folders. The input is the journal's text, in
// which "<music>" and "<outside>" stand for the music folder and a folder beside it. Properties:
// - recovery touches nothing outside the music folder (the file system refuses, and the harness
//   stops, at the first path outside it);
// - inside it, only the files directly in the iTunes folder and in the library folders change,
//   the program's own temporaries in the libraries root, and the replaced files it keeps there;
// - a journal that is refused leaves every file and the journal as they were, and stores no
//   name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "LibrarySwitch.h"
#include "posix/PosixFileSystem.h"

namespace {

namespace stdfs = std::filesystem;

// Passes every call to the real file system once its paths are known to lie inside one folder.
class ConfinedFileSystem : public fs::FileSystem {
public:
  ConfinedFileSystem(fs::FileSystem& inner, stdfs::path folder)
      : inner_(inner), folder_(std::move(folder)) {}

  std::vector<fs::DirEntry> findEntries(const std::string& searchPath) override {
    return inner_.findEntries(inside(searchPath));
  }
  fs::EntryKind kindOf(const std::string& path) override { return inner_.kindOf(inside(path)); }
  fs::Result createDirectory(const std::string& path) override {
    return inner_.createDirectory(inside(path));
  }
  fs::Result renameFolder(const std::string& from, const std::string& to) override {
    return inner_.renameFolder(inside(from), inside(to));
  }
  fs::Result removeDirectory(const std::string& path) override {
    return inner_.removeDirectory(inside(path));
  }
  fs::Result setHidden(const std::string& path) override { return inner_.setHidden(inside(path)); }
  fs::Result canReplace(const std::string& path) override {
    return inner_.canReplace(inside(path));
  }
  std::string shownPath(const std::string& path) override { return inner_.shownPath(path); }
  fs::Result copyFile(const std::string& source, const std::string& target,
                      const fs::CopyProgress& progress = {}) override {
    return inner_.copyFile(inside(source), inside(target), progress);
  }
  fs::Result copyToNew(const std::string& source, const std::string& target,
                       const fs::CopyProgress& progress = {}) override {
    return inner_.copyToNew(inside(source), inside(target), progress);
  }
  fs::Result renameReplace(const std::string& from, const std::string& to) override {
    return inner_.renameReplace(inside(from), inside(to));
  }
  fs::Result renameReplaceUnflushed(const std::string& from, const std::string& to) override {
    return inner_.renameReplaceUnflushed(inside(from), inside(to));
  }
  fs::Result flushFolder(const std::string& folder) override {
    return inner_.flushFolder(inside(folder));
  }
  fs::Result removeFile(const std::string& path) override { return inner_.removeFile(inside(path)); }
  fs::Result writeFile(const std::string& path, const std::string& data) override {
    return inner_.writeFile(inside(path), data);
  }
  fs::Result readFile(const std::string& path, std::string& data) override {
    return inner_.readFile(inside(path), data);
  }
  std::uint64_t fileSize(const std::string& path) override {
    return inner_.fileSize(inside(path));
  }
  std::string resolvedPath(const std::string& path) override {
    return inner_.resolvedPath(inside(path));
  }

private:
  // The path as the system will take it: up to a zero byte, "\" as "/", ".." resolved.
  const std::string& inside(const std::string& path) {
    std::string native = path.substr(0, path.find('\0'));
    for (char& c : native)
      if (c == '\\') c = '/';
    const std::string normal = stdfs::path(native).lexically_normal().string();
    const std::string top = folder_.string() + "/";
    require(normal.compare(0, top.size(), top) == 0, "a path outside the music folder: " + path);
    return path;
  }

  fs::FileSystem& inner_;
  stdfs::path folder_;
};

const char* const kStaged = ".molvane-0123456789abcdef-0.new";
const char* const kBackup = ".molvane-0123456789abcdef-1.old";

void writeAll(const stdfs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string readAll(const stdfs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below top with its content ("/" for a folder).
std::map<std::string, std::string> snapshot(const stdfs::path& top) {
  std::map<std::string, std::string> all;
  for (const auto& e : stdfs::recursive_directory_iterator(top))
    all[e.path().lexically_relative(top).string()] =
        e.is_directory() ? std::string("/") : readAll(e.path());
  return all;
}

std::string programPath(const stdfs::path& path) {
  std::string s = path.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

std::string placed(std::string text, const std::string& mark, const std::string& path) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + path.size()))
    text.replace(at, mark.size(), path);
  return text;
}

// Entries a recovery may change: files directly in the iTunes folder or in a library folder,
// the program's own files in the libraries root, and the replaced files it keeps there.
bool mayChange(const std::string& relative) {
  if (relative == "music/Molvane/.replaced" || relative.rfind("music/Molvane/.replaced/", 0) == 0)
    return true;
  const stdfs::path p(relative);
  const std::string parent = p.parent_path().string();
  const std::string name = p.filename().string();
  if (parent == "music/iTunes") return true;
  if (parent == "music/Molvane") return name.rfind(fs::kTemporaryPrefix, 0) == 0;
  return p.parent_path().parent_path().string() == "music/Molvane";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const stdfs::path base = fuzzFolder() / "journal";
  stdfs::remove_all(base);
  const stdfs::path music = base / "music", iTunes = music / "iTunes", root = music / "Molvane";
  const stdfs::path outside = base / "outside";
  for (const stdfs::path& folder : {outside / "iTunes", iTunes, root / "Lib A" / "deeper",
                                    root / "Lib B"})
    stdfs::create_directories(folder);
  for (const stdfs::path& folder : {outside, outside / "iTunes", music, root,
                                    root / "Lib A" / "deeper"})
    writeAll(folder / "victim.txt", "victim");
  writeAll(iTunes / "iTunes Library.itl", "iTunes");
  writeAll(iTunes / "Cover.jpg", "iTunes cover");
  writeAll(iTunes / kStaged, "Lib B's library");
  writeAll(root / "Lib A" / "iTunes Library.itl", "Lib A");
  writeAll(root / "Lib A" / kBackup, "Lib A before");
  writeAll(root / "Lib B" / "iTunes Library.itl", "Lib B");
  writeAll(root / "Lib B" / "Cover.jpg", "Lib B cover");

  std::string journal(reinterpret_cast<const char*>(data), size);
  journal = placed(journal, "<music>", programPath(music));
  journal = placed(journal, "<outside>", programPath(outside));
  const std::string musicFolder = programPath(music);
  PosixFileSystem disk;
  ConfinedFileSystem files(disk, music);
  require(static_cast<bool>(files.writeFile(LibrarySwitch::journalPath(musicFolder), journal)),
          "the journal can be written");

  const auto before = snapshot(base);
  std::optional<std::string> stored;
  std::string failure;
  bool finished = true;
  try {
    LibrarySwitch(files, [&](const std::string& name) { stored = name; }).recover(musicFolder);
  } catch (const SwitchFailure& e) {
    finished = false;
    failure = e.what();
  }
  auto after = snapshot(base);

  // A rename journal renames one library folder, whole, to another library's name: the folder
  // is looked at under its old name for what follows.
  {
    const std::string libraries = "music/Molvane/";
    auto libraryFolders = [&](const std::map<std::string, std::string>& all) {
      std::set<std::string> names;
      for (const auto& [name, content] : all)
        if (content == "/" && name.rfind(libraries, 0) == 0 &&
            name.find('/', libraries.size()) == std::string::npos &&
            name[libraries.size()] != '.')
          names.insert(name.substr(libraries.size()));
      return names;
    };
    const std::set<std::string> was = libraryFolders(before), is = libraryFolders(after);
    std::vector<std::string> gone, made;
    std::set_difference(was.begin(), was.end(), is.begin(), is.end(), std::back_inserter(gone));
    std::set_difference(is.begin(), is.end(), was.begin(), was.end(), std::back_inserter(made));
    require(gone.size() == made.size() && gone.size() <= 1, "at most one library folder renamed");
    if (!gone.empty()) {
      require(made[0].find_first_of("\\/") == std::string::npos && made[0][0] != '.',
              "a library folder is renamed to a library's name: " + made[0]);
      std::map<std::string, std::string> renamed;
      const std::string from = libraries + made[0], to = libraries + gone[0];
      for (const auto& [name, content] : after)
        renamed[name == from || name.rfind(from + "/", 0) == 0 ? to + name.substr(from.size())
                                                                : name] = content;
      after = std::move(renamed);
    }
  }

  // Folders never change, but for the kept replaced files.
  const auto isKept = [](const std::string& name) {
    return name.rfind("music/Molvane/.replaced", 0) == 0;
  };
  for (const auto& [name, content] : before)
    if (!mayChange(name) || (content == "/" && !isKept(name))) {
      const auto it = after.find(name);
      require(it != after.end() && it->second == content, "left as it was: " + name);
    }
  for (const auto& [name, content] : after)
    require(before.count(name) || (mayChange(name) && (content != "/" || isKept(name))),
            "nothing new outside the folders: " + name);

  const bool refused = failure.find("No file was touched") != std::string::npos ||
                       failure.find("is not a record that Molvane wrote") != std::string::npos;
  if (refused) {
    require(after == before, "a refused journal changes nothing");
    require(!stored, "a refused journal stores no name");
  }
  if (finished) {
    require(!stdfs::exists(root / ".molvane-switch"), "a finished recovery drops the journal");
    require(!stored || (stored->find_first_of("\\/") == std::string::npos &&
                        stored->find_first_not_of(". ") != std::string::npos),
            "the stored name is a library folder's name: " + stored.value_or(""));
  }
  return 0;
}
