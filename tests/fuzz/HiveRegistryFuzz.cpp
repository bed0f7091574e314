// The file hive registry through the registry accessor, on a real hive file. The input is the
// hive's text, then optionally a line "#ops" and bytes that pick a run of the accessor's
// operations. Properties:
// - a hive that cannot be used says so naming the line the reader refused, and is never changed;
// - a hive that can be used takes every change of a value whose name a hive can hold, and reads
//   back what was written;
// - a change loses nothing else the hive held.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "ERegistryException.h"
#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "TRegistry.h"
#include "registry/FileHiveRegistry.h"
#include "registry/HiveFormat.h"

namespace {

namespace stdfs = std::filesystem;

// Key paths the operations choose from, with an empty path and one with a leading backslash among
// them; the first entry is the key opened before any operation runs.
const char* const kPaths[] = {"Software\\Zarnet\\Molvane", "Software", "Software\\Zarnet",
                              "Volatile Environment",       "Software\\Other", "",
                              "\\Software\\Zarnet\\Molvane"};
// Value names to choose from, with an empty name and one that differs from the first only in
// letter case.
const char* const kNames[] = {"Library Name", "First Use", "Overwrite Library",
                              "Copy Content", "",          "library name"};

// A file that cannot be opened reads as empty text.
std::string readAll(const stdfs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const stdfs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// One byte decides between a random text of at most 24 characters and an entry of the table; once
// the operation bytes run out the provider yields false and the lowest index, so the first entry
// is taken.
template <std::size_t N>
std::string pick(FuzzedDataProvider& in, const char* const (&table)[N]) {
  if (in.ConsumeBool()) return in.ConsumeRandomLengthString(24);
  return table[in.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

// Lowers only ASCII letters, so "Library Name" and "library name" count as one written value in
// the check at the end.
std::string folded(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The hive text ends just before "\n#ops\n" and the operations start after its 6 bytes; without
  // that marker the whole input is hive text and there are no operations.
  const std::size_t mark = input.find("\n#ops\n");
  const std::string_view text = input.substr(0, mark);
  const std::string_view ops =
      mark == std::string_view::npos ? std::string_view() : input.substr(mark + 6);

  // Every input starts from an empty registry folder, so no hive left by an earlier input is read.
  const stdfs::path folder = fuzzFolder() / "registry";
  stdfs::remove_all(folder);
  stdfs::create_directories(folder);
  const stdfs::path machine = folder / "HKEY_LOCAL_MACHINE.reg";
  writeAll(machine, text);

  std::ostringstream diagnostics;
  FileHiveRegistry registry(folder.string(), fuzzFolder().string(), diagnostics);
  // An empty message means the machine hive can be used; anything else is why it cannot.
  const std::string why = registry.whyUnusable(reg::kLocalMachine);
  const bool refused = !why.empty();

  HiveFormat::Hive before;
  try {
    before = HiveFormat::parse(text);
  } catch (const HiveFormat::ParseError& e) {
    require(why.find(": line " + std::to_string(e.line()) + ": ") != std::string::npos,
            "the message names the line the reader refused: " + why);
  }
  require(why.empty() || why.find(machine.string()) != std::string::npos,
          "the message names the file");

  TRegistry accessor(registry);
  accessor.SetRootKey(reg::kLocalMachine);
  accessor.OpenKey(kPaths[0]);
  FuzzedDataProvider in(reinterpret_cast<const std::uint8_t*>(ops.data()), ops.size());
  std::set<std::string> written;  // folded names of every value written
  // Without operations: the change the program makes most.
  const bool defaultRun = ops.empty();
  // At most 24 operations run, and fewer when the operation bytes end first; the default run makes
  // exactly one.
  for (int step = 0; step < 24 && (defaultRun ? step < 1 : in.remaining_bytes() > 0); ++step) {
    const int op = defaultRun ? 2 : in.ConsumeIntegralInRange<int>(0, 7);
    switch (op) {
      case 0:
        accessor.SetRootKey(in.ConsumeBool() ? reg::kLocalMachine : reg::kCurrentUser);
        break;
      case 1:
        accessor.OpenKey(pick(in, kPaths));
        break;
      case 2:
      case 3: {
        const std::string name = defaultRun ? "Library Name" : pick(in, kNames);
        // A change is owed only when a key is open, the hive format accepts the name, and it does
        // not go to a refused machine hive; the current user hive is not checked here, so it is
        // always expected to take.
        const bool shouldTake = accessor.CurrentKey() != reg::kNoKey &&
                                HiveFormat::valueNameProblem(name).empty() &&
                                !(refused && accessor.RootKey() == reg::kLocalMachine);
        bool took = true;
        if (op == 2) {
          const std::string value = defaultRun ? "Lib 2" : in.ConsumeRandomLengthString(40);
          try {
            accessor.WriteString(name, value);
          } catch (const ERegistryException&) {
            took = false;
          }
          if (took)
            require(accessor.ReadString(name) == value.substr(0, value.find('\0')),
                    "a text reads back as written");
        } else {
          const auto value = in.ConsumeIntegral<std::int32_t>();
          try {
            accessor.WriteInteger(name, value);
          } catch (const ERegistryException&) {
            took = false;
          }
          if (took) require(accessor.ReadInteger(name) == value, "a number reads back as written");
        }
        if (shouldTake) require(took, "a hive that can be used takes the change of " + name);
        // A name that took is skipped by the final check whichever key or hive it went to, so that
        // check is looser for it everywhere.
        if (took) written.insert(folded(name));
        break;
      }
      case 4: {
        const std::string name = pick(in, kNames);
        try {
          switch (in.ConsumeIntegralInRange<int>(0, 2)) {
            case 0: accessor.ReadString(name); break;
            case 1: accessor.ReadInteger(name); break;
            default: accessor.ReadBool(name); break;
          }
        } catch (const ERegistryException&) {
        }
        break;
      }
      case 5:
        accessor.KeyExists(pick(in, kPaths));
        break;
      case 6: {
        const std::string path = pick(in, kPaths);
        // Goes to the registry directly, past the accessor, and always to the machine hive.
        const long status = registry.createKey(reg::kLocalMachine, path);
        if (refused) require(status != reg::kSuccess, "an unusable hive takes no new key");
        break;
      }
      default:
        accessor.CloseKey();
        break;
    }
  }

  if (refused) {
    // A refused hive must hold exactly the input text after every operation, byte for byte.
    require(readAll(machine) == text, "an unusable hive is never changed");
    return 0;
  }
  // Everything the hive held is still there, but for the values written since.
  const std::string now = readAll(machine);
  // The file must still be readable; if the reader refuses it now, the exception stops the run as
  // a finding.
  const HiveFormat::Hive after = HiveFormat::parse(now);
  for (const HiveFormat::Key& key : before.keys()) {
    const HiveFormat::Key* kept = after.find(key.path());
    require(kept != nullptr, "a key is kept: " + key.path());
    for (const HiveFormat::Value& value : key.values()) {
      // Values whose folded name was written since may have changed and are not compared.
      if (written.count(folded(value.name))) continue;
      const HiveFormat::Value* same = kept->find(value.name);
      require(same && same->type == value.type && same->data == value.data,
              "a value is kept: " + value.name);
    }
  }
  return 0;
}
