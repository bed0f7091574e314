// The file hive backend beyond the accessor's contract: the volatile key, rights, the query
// protocol, handles, hives changed by another process, unusable hives and failed writes.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ERegistryException.h"
#include "Locations.h"
#include "RegistryContract.h"
#include "RegistryFileHiveHarness.h"
#include "TRegistry.h"
#include "TempDir.h"
#include "registry/FileHiveRegistry.h"

namespace fsys = std::filesystem;
using contract::dword;
using contract::StoredValue;
using contract::sz;

namespace {

// LM and CU are the two roots the tests open keys from; kSettings is the key that seedSettings
// makes below LM.
const reg::Handle LM = reg::kLocalMachine;
const reg::Handle CU = reg::kCurrentUser;
const char* const kSettings = "Software\\Zarnet\\Molvane";

// Stores the bytes and type that contract::sz makes, with their full count, so the stored size
// takes in the closing zero byte: "Lib 1" is stored as 6 bytes.
long setText(reg::Backend& backend, reg::Handle key, const std::string& name,
             const std::string& text) {
  StoredValue v = sz(text);
  return backend.setValue(key, name, v.type, v.data.data(), static_cast<std::uint32_t>(v.data.size()));
}

// Queries the way a caller of the backend does: first with no buffer, to learn the type and size,
// then with a buffer of exactly that size. A failure of either step gives nullopt, so a missing
// value and one that grew between the steps look alike.
std::optional<StoredValue> query(reg::Backend& backend, reg::Handle key, const std::string& name) {
  std::uint32_t type = 0, size = 0;
  if (backend.queryValue(key, name, &type, nullptr, &size) != reg::kSuccess) return std::nullopt;
  StoredValue v{type, std::vector<std::uint8_t>(size)};
  if (backend.queryValue(key, name, &type, v.data.data(), &size) != reg::kSuccess)
    return std::nullopt;
  return v;
}

// Files in the hive folder other than hives and their lock files: temporaries left behind.
std::vector<std::string> leftovers(const fsys::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fsys::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "HKEY_LOCAL_MACHINE.reg" || name == "HKEY_CURRENT_USER.reg" ||
        name == ".HKEY_LOCAL_MACHINE.reg.lock" || name == ".HKEY_CURRENT_USER.reg.lock")
      continue;
    found.push_back(name);
  }
  return found;
}

// A key below a root opened on the backend, closed at the end.
class OpenedKey {
public:
  // Opens with all rights unless told otherwise; status keeps the backend's answer, and handle is
  // only worth using when status is kSuccess.
  OpenedKey(reg::Backend& backend, reg::Handle root, const std::string& path,
            std::uint32_t access = reg::kAllAccess)
      : backend_(backend) {
    status = backend.openKey(root, path, access, &handle);
  }
  // Closes only a handle that was opened; copying is deleted so that no handle is closed twice.
  ~OpenedKey() {
    if (status == reg::kSuccess) backend_.closeKey(handle);
  }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  reg::Handle handle = reg::kNoKey;
  long status;

private:
  reg::Backend& backend_;
};

// Each test gets a fresh harness, so the hive folder starts out missing; the harness writes and
// reads the hive files directly, apart from the backend under test.
class FileHive : public ::testing::Test {
protected:
  RegistryFileHiveHarness h;
  FileHiveRegistry& registry() { return h.registry(); }
  fsys::path machineHive() const { return h.hiveFile(LM); }
  // Makes the machine hive file itself; tests that need a missing hive leave this out.
  void seedSettings() {
    h.createKey(LM, kSettings);
    h.storeValue(LM, kSettings, "Library Name", sz("Lib 1"));
    h.storeValue(LM, kSettings, "First Use", dword(1));
  }
};

// --- the volatile per-user key ---

TEST_F(FileHive, VolatileEnvironmentComesFromTheHomeFolder) {
  // The volatile key is answered from the home folder the harness gives, not from a file: the
  // drive is empty, the path is the home in program form, and value names match in any case
  // ("homepath").
  OpenedKey key(registry(), CU, "Volatile Environment");
  ASSERT_EQ(key.status, reg::kSuccess);
  EXPECT_EQ(query(registry(), key.handle, "HOMEDRIVE"), sz(""));
  EXPECT_EQ(query(registry(), key.handle, "homepath"), sz(toProgramPath(h.home())));

  // What start-up builds from it: the music folder below the real home folder.
  TRegistry accessor(registry());
  accessor.OpenKey(Locations::kVolatileEnvironment);
  // With an empty drive the music folder is the home's program path followed by the fixed folders
  // below it.
  const std::string music =
      Locations::musicFolder(accessor.ReadString("HOMEDRIVE"), accessor.ReadString("HOMEPATH"));
  EXPECT_EQ(music, toProgramPath(h.home()) + "\\My Documents\\My Music");

  // A home given with a trailing "/" makes the same path.
  std::ostringstream quiet;
  // A second backend on the same folder, its messages sent to a stream nobody reads; a home given
  // with a trailing "/" must give the same HOMEPATH.
  FileHiveRegistry slashed(h.folder().string(), h.home().string() + "/", quiet);
  OpenedKey other(slashed, CU, "Volatile Environment");
  ASSERT_EQ(other.status, reg::kSuccess);
  EXPECT_EQ(query(slashed, other.handle, "HOMEPATH"), sz(toProgramPath(h.home())));
}

// A write to the volatile key is taken and read back through the same backend, yet never reaches a
// file: the user hive is not even made, and once another key makes it, it holds no "Volatile";
// keys below it are refused.
TEST_F(FileHive, VolatileEnvironmentIsNeverWritten) {
  {
    OpenedKey key(registry(), CU, "Volatile Environment");
    ASSERT_EQ(key.status, reg::kSuccess);
    EXPECT_EQ(setText(registry(), key.handle, "HOMEPATH", "\\elsewhere"), reg::kSuccess);
    EXPECT_EQ(query(registry(), key.handle, "HOMEPATH"), sz("\\elsewhere"));
  }
  // The write happened in the scope above, whose key is closed by now.
  EXPECT_FALSE(fsys::exists(h.hiveFile(CU)));
  h.createKey(CU, "Software\\Zarnet");
  const std::string text = readText(h.hiveFile(CU));
  EXPECT_EQ(text.find("Volatile"), std::string::npos) << text;
  EXPECT_EQ(registry().createKey(CU, "Volatile Environment\\Sub"), reg::kAccessDenied);
}

// A volatile section stored in the file is overruled: its value reads as the home, its subkey is
// not found, the name matches in upper case, and the next write of the hive drops the whole
// section while the other keys keep their values.
TEST_F(FileHive, VolatileEnvironmentInTheFileIsIgnoredAndDropped) {
  fsys::create_directories(h.folder());
  writeText(h.hiveFile(CU),
            "REGEDIT4\r\n\r\n"
            "[HKEY_CURRENT_USER\\Volatile Environment]\r\n\"HOMEPATH\"=\"\\\\stale\"\r\n\r\n"
            "[HKEY_CURRENT_USER\\Volatile Environment\\1]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software]\r\n\"Kept\"=dword:00000007\r\n\r\n");
  {
    OpenedKey key(registry(), CU, "VOLATILE ENVIRONMENT");
    ASSERT_EQ(key.status, reg::kSuccess);
    EXPECT_EQ(query(registry(), key.handle, "HOMEPATH"), sz(toProgramPath(h.home())));
  }
  EXPECT_EQ(OpenedKey(registry(), CU, "Volatile Environment\\1").status, reg::kFileNotFound);

  OpenedKey software(registry(), CU, "Software");
  ASSERT_EQ(software.status, reg::kSuccess);
  EXPECT_EQ(setText(registry(), software.handle, "New", "x"), reg::kSuccess);
  const std::string text = readText(h.hiveFile(CU));
  EXPECT_EQ(text.find("Volatile"), std::string::npos) << text;
  EXPECT_EQ(h.storedValue(CU, "Software", "Kept"), dword(7));
}

// --- opening keys ---

TEST_F(FileHive, MissingHiveMeansNoKeysAndOpeningMakesNothing) {
  // Without a hive every key is missing, the accessor reads an empty string instead of throwing,
  // and nothing makes the hive folder.
  EXPECT_EQ(OpenedKey(registry(), LM, kSettings).status, reg::kFileNotFound);
  EXPECT_EQ(OpenedKey(registry(), LM, "Software").status, reg::kFileNotFound);
  TRegistry accessor(registry());
  accessor.SetRootKey(LM);
  EXPECT_FALSE(accessor.KeyExists(kSettings));
  EXPECT_EQ(accessor.ReadString("Library Name"), "");
  EXPECT_FALSE(fsys::exists(h.folder()));
}

// A null result pointer is kInvalidParameter; a root the backend does not know is kInvalidHandle
// and sets the result back to kNoKey from 77. Empty path parts and a mere prefix of a key name
// find nothing.
TEST_F(FileHive, OpenKeyArguments) {
  seedSettings();
  reg::Handle handle = 77;
  EXPECT_EQ(registry().openKey(LM, kSettings, reg::kRead, nullptr), reg::kInvalidParameter);
  EXPECT_EQ(registry().openKey(0x1234, kSettings, reg::kRead, &handle), reg::kInvalidHandle);
  EXPECT_EQ(handle, reg::kNoKey);
  EXPECT_EQ(registry().openKey(0x80000000u, kSettings, reg::kRead, &handle), reg::kInvalidHandle);
  EXPECT_EQ(OpenedKey(registry(), LM, "Software\\\\Zarnet").status, reg::kFileNotFound);
  EXPECT_EQ(OpenedKey(registry(), LM, "Software\\Zarnet\\").status, reg::kFileNotFound);
  EXPECT_EQ(OpenedKey(registry(), LM, "Software\\Zarn").status, reg::kFileNotFound);

  // An empty path opens the same key again; a path continues from an open key.
  OpenedKey software(registry(), LM, "Software");
  ASSERT_EQ(software.status, reg::kSuccess);
  // An empty path gives a new handle to the same key, not the parent's handle, so each one is
  // closed on its own.
  OpenedKey same(registry(), software.handle, "");
  ASSERT_EQ(same.status, reg::kSuccess);
  EXPECT_NE(same.handle, software.handle);
  // A path from an open key matches its names in any case.
  OpenedKey settings(registry(), software.handle, "zarnet\\MOLVANE");
  ASSERT_EQ(settings.status, reg::kSuccess);
  EXPECT_EQ(query(registry(), settings.handle, "Library Name"), sz("Lib 1"));
}

// Each open gives its own handle; once closed, a handle is refused by close, query and set alike,
// while the other handle on the same key goes on working. Closing a root handle succeeds and
// leaves the hive as it was.
TEST_F(FileHive, HandlesLiveUntilClosed) {
  seedSettings();
  reg::Handle a = reg::kNoKey, b = reg::kNoKey;
  ASSERT_EQ(registry().openKey(LM, kSettings, reg::kAllAccess, &a), reg::kSuccess);
  ASSERT_EQ(registry().openKey(LM, kSettings, reg::kAllAccess, &b), reg::kSuccess);
  EXPECT_NE(a, b);
  EXPECT_EQ(registry().closeKey(a), reg::kSuccess);
  EXPECT_EQ(registry().closeKey(a), reg::kInvalidHandle);
  std::uint32_t size = 0;
  EXPECT_EQ(registry().queryValue(a, "Library Name", nullptr, nullptr, &size), reg::kInvalidHandle);
  EXPECT_EQ(setText(registry(), a, "Library Name", "x"), reg::kInvalidHandle);
  EXPECT_EQ(query(registry(), b, "Library Name"), sz("Lib 1"));
  EXPECT_EQ(registry().closeKey(b), reg::kSuccess);
  EXPECT_EQ(registry().closeKey(LM), reg::kSuccess);
  EXPECT_EQ(h.storedValue(LM, kSettings, "Library Name"), sz("Lib 1"));
}

// --- access rights ---

TEST_F(FileHive, ReadOnlyHiveOpensForReadingOnly) {
  seedSettings();
  // 0444 leaves no write bit, so opening for any right that writes is refused, while reading still
  // works.
  ASSERT_EQ(::chmod(machineHive().c_str(), 0444), 0);
  const std::string before = readText(machineHive());

  EXPECT_EQ(OpenedKey(registry(), LM, kSettings, reg::kAllAccess).status, reg::kAccessDenied);
  EXPECT_EQ(OpenedKey(registry(), LM, kSettings, reg::kSetValue).status, reg::kAccessDenied);
  OpenedKey reader(registry(), LM, kSettings, reg::kRead);
  ASSERT_EQ(reader.status, reg::kSuccess);
  EXPECT_EQ(query(registry(), reader.handle, "Library Name"), sz("Lib 1"));
  // Rights belong to the handle: one opened for reading cannot set, whatever the file allows.
  EXPECT_EQ(setText(registry(), reader.handle, "Library Name", "Lib 2"), reg::kAccessDenied);
  // Set to true first, so the check shows that a refused createKey sets it to false.
  bool created = true;
  EXPECT_EQ(registry().createKey(LM, "Software\\New", {}, &created), reg::kAccessDenied);
  EXPECT_FALSE(created);

  // The accessor opens with all rights, so the open fails; the probe with query rights works.
  TRegistry accessor(registry());
  // OpenKey asks for all rights and is refused; KeyExists asks only for query rights, so it finds
  // the key.
  accessor.SetRootKey(LM);
  EXPECT_FALSE(accessor.OpenKey(kSettings));
  EXPECT_TRUE(accessor.KeyExists(kSettings));
  EXPECT_EQ(readText(machineHive()), before);
}

// A handle with only the right to set values can write but not query.
TEST_F(FileHive, HandleWithoutQueryRightCannotRead) {
  seedSettings();
  OpenedKey writer(registry(), LM, kSettings, reg::kSetValue);
  ASSERT_EQ(writer.status, reg::kSuccess);
  std::uint32_t size = 0;
  EXPECT_EQ(registry().queryValue(writer.handle, "Library Name", nullptr, nullptr, &size),
            reg::kAccessDenied);
  EXPECT_EQ(setText(registry(), writer.handle, "Library Name", "Lib 2"), reg::kSuccess);
}

// --- the query protocol ---

struct QueryCase {
  // Title names the case; passData says whether a buffer is passed; bufferSize is the size handed
  // in; status and sizeAfter are the answer and size expected back.
  const char* title;
  bool passData;
  std::uint32_t bufferSize;
  long status;
  std::uint32_t sizeAfter;
};
// Gives each case its title in the test output.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.title; }

class FileHiveQuery : public FileHive, public ::testing::WithParamInterface<QueryCase> {};

// The buffer is filled with 0xEE so any byte written past the 6 of "Lib 1\0" shows, and type
// starts at 99 so the check shows it is filled even on kMoreData. Without a buffer the size handed
// in is ignored and 6 comes back; with 5 or 0 the answer is kMoreData with the size needed, 6;
// with 6 or 16 it succeeds and says 6, not the buffer's size.
TEST_P(FileHiveQuery, AnswersSizeAndData) {
  const QueryCase& c = GetParam();
  seedSettings();  // "Library Name" = "Lib 1": 6 bytes
  OpenedKey key(registry(), LM, kSettings);
  ASSERT_EQ(key.status, reg::kSuccess);
  std::vector<std::uint8_t> buffer(16, 0xEE);
  std::uint32_t type = 99, size = c.bufferSize;
  EXPECT_EQ(registry().queryValue(key.handle, "Library Name", &type,
                                  c.passData ? buffer.data() : nullptr, &size),
            c.status);
  EXPECT_EQ(size, c.sizeAfter);
  EXPECT_EQ(type, reg::kSz);
  if (c.passData && c.status == reg::kSuccess) {
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 6), std::string("Lib 1\0", 6));
    EXPECT_EQ(buffer[6], 0xEE) << "wrote past the data";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FileHiveQuery,
    ::testing::Values(QueryCase{"SizeOnly", false, 0, reg::kSuccess, 6},
                      QueryCase{"SizeOnlyIgnoresBuffer", false, 2, reg::kSuccess, 6},
                      QueryCase{"TooSmall", true, 5, reg::kMoreData, 6},
                      QueryCase{"Empty", true, 0, reg::kMoreData, 6},
                      QueryCase{"Exact", true, 6, reg::kSuccess, 6},
                      QueryCase{"Larger", true, 16, reg::kSuccess, 6}),
    contract::CaseName());

TEST_F(FileHive, QueryEdgeArguments) {
  seedSettings();
  OpenedKey key(registry(), LM, kSettings);
  ASSERT_EQ(key.status, reg::kSuccess);
  std::uint8_t buffer[8];
  std::uint32_t size = 8, type = 0;
  // Data without a size pointer is refused; type may be null, and so may size when no data is
  // asked for.
  EXPECT_EQ(registry().queryValue(key.handle, "Library Name", nullptr, buffer, nullptr),
            reg::kInvalidParameter);
  EXPECT_EQ(registry().queryValue(key.handle, "Library Name", nullptr, buffer, &size),
            reg::kSuccess);
  // Value names match in any case but only whole: "Library" does not find "Library Name".
  EXPECT_EQ(registry().queryValue(key.handle, "LIBRARY name", &type, nullptr, nullptr),
            reg::kSuccess);
  EXPECT_EQ(type, reg::kSz);
  EXPECT_EQ(registry().queryValue(key.handle, "Absent", &type, nullptr, &size),
            reg::kFileNotFound);
  EXPECT_EQ(registry().queryValue(key.handle, "Library", &type, nullptr, &size),
            reg::kFileNotFound);
}

// --- storing values ---

TEST_F(FileHive, SetValueReplacesIgnoringCaseAndKeepsEverythingElse) {
  seedSettings();
  h.createKey(LM, "Software\\Other");
  h.storeValue(LM, "Software\\Other", "Keep", dword(5));
  OpenedKey key(registry(), LM, kSettings);
  ASSERT_EQ(key.status, reg::kSuccess);
  EXPECT_EQ(setText(registry(), key.handle, "LIBRARY NAME", "Party Mix"), reg::kSuccess);

  // hiveOnDisk parses the file as written, so the order and spelling of values can be checked.
  const HiveFormat::Hive hive = h.hiveOnDisk(LM);
  const HiveFormat::Key* settings = hive.find("HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane");
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(settings->values().size(), 2u);
  EXPECT_EQ(settings->values()[0].name, "Library Name");
  EXPECT_EQ(settings->values()[0].data, sz("Party Mix").data);
  EXPECT_EQ(h.storedValue(LM, kSettings, "First Use"), dword(1));
  EXPECT_EQ(h.storedValue(LM, "Software\\Other", "Keep"), dword(5));
  EXPECT_TRUE(leftovers(h.folder()).empty());
}

// Data that is null with a non-zero size, and names holding LF, CR or a zero byte, are refused
// before the file is touched; null data of size 0 is stored as an empty binary value.
TEST_F(FileHive, SetValueArguments) {
  seedSettings();
  OpenedKey key(registry(), LM, kSettings);
  ASSERT_EQ(key.status, reg::kSuccess);
  const std::string before = readText(machineHive());
  EXPECT_EQ(registry().setValue(key.handle, "x", reg::kBinary, nullptr, 3), reg::kInvalidParameter);
  EXPECT_EQ(setText(registry(), key.handle, "two\nlines", "x"), reg::kInvalidParameter);
  EXPECT_EQ(setText(registry(), key.handle, "cr\r", "x"), reg::kInvalidParameter);
  EXPECT_EQ(setText(registry(), key.handle, std::string("zero\0", 5), "x"), reg::kInvalidParameter);
  EXPECT_EQ(readText(machineHive()), before);
  // No data at all is a value of its own.
  EXPECT_EQ(registry().setValue(key.handle, "Nothing", reg::kBinary, nullptr, 0), reg::kSuccess);
  EXPECT_EQ(h.storedValue(LM, kSettings, "Nothing"), contract::raw(reg::kBinary, {}));
}

TEST_F(FileHive, WriteKeepsTheHivesPermissions) {
  seedSettings();
  // The write makes a new file, yet the mode must come back as 0640; masking with 07777 compares
  // the setuid, setgid and sticky bits too.
  ASSERT_EQ(::chmod(machineHive().c_str(), 0640), 0);
  OpenedKey key(registry(), LM, kSettings);
  ASSERT_EQ(key.status, reg::kSuccess);
  ASSERT_EQ(setText(registry(), key.handle, "Library Name", "Lib 2"), reg::kSuccess);
  struct stat st {};
  ASSERT_EQ(::stat(machineHive().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A hive reached by a link is written through it: the link stays a link, its target gets the
// value, and no temporary is left beside the link or beside the target.
TEST_F(FileHive, HiveThatIsALinkStaysALink) {
  seedSettings();
  const fsys::path real = h.home() / "kept-elsewhere.reg";
  fsys::rename(machineHive(), real);
  fsys::create_symlink(real, machineHive());
  OpenedKey key(registry(), LM, kSettings);
  ASSERT_EQ(key.status, reg::kSuccess);
  ASSERT_EQ(setText(registry(), key.handle, "Library Name", "Lib 2"), reg::kSuccess);
  EXPECT_TRUE(fsys::is_symlink(machineHive()));
  EXPECT_EQ(h.storedValue(LM, kSettings, "Library Name"), sz("Lib 2"));
  EXPECT_TRUE(leftovers(h.folder()).empty());
  EXPECT_EQ(leftovers(h.home()), std::vector<std::string>{"kept-elsewhere.reg"});
}

TEST_F(FileHive, KeyRemovedFromTheFileIsGoneForItsHandle) {
  seedSettings();
  OpenedKey key(registry(), LM, kSettings);
  ASSERT_EQ(key.status, reg::kSuccess);
  // The file is rewritten behind the open handle without its key: the backend looks at the file at
  // each call, so the handle's key is found deleted for reads and writes, and the file is not
  // rewritten.
  writeText(machineHive(), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n\r\n");
  const std::string before = readText(machineHive());
  std::uint32_t size = 0;
  EXPECT_EQ(registry().queryValue(key.handle, "Library Name", nullptr, nullptr, &size),
            reg::kKeyDeleted);
  EXPECT_EQ(setText(registry(), key.handle, "Library Name", "Lib 2"), reg::kKeyDeleted);
  EXPECT_EQ(readText(machineHive()), before);
}

// --- two running copies ---

TEST_F(FileHive, TwoBackendsSeeEachOthersWrites) {
  seedSettings();
  std::ostringstream quiet;
  FileHiveRegistry other(h.folder().string(), h.home().string(), quiet);
  OpenedKey mine(registry(), LM, kSettings);
  OpenedKey theirs(other, LM, kSettings);
  ASSERT_EQ(mine.status, reg::kSuccess);
  ASSERT_EQ(theirs.status, reg::kSuccess);

  EXPECT_EQ(query(registry(), mine.handle, "Library Name"), sz("Lib 1"));
  ASSERT_EQ(setText(other, theirs.handle, "Library Name", "Lib 2"), reg::kSuccess);
  EXPECT_EQ(query(registry(), mine.handle, "Library Name"), sz("Lib 2"));
  // A write starts from the file as it is now, so the other's value stays.
  ASSERT_EQ(setText(registry(), mine.handle, "Overwrite Library", "x"), reg::kSuccess);
  EXPECT_EQ(query(other, theirs.handle, "Overwrite Library"), sz("x"));
  EXPECT_EQ(h.storedValue(LM, kSettings, "Library Name"), sz("Lib 2"));
}

// Each process writes its own values many times over, both at once.
TEST_F(FileHive, TwoProcessesWritingAtOnceKeepBothValues) {
  seedSettings();
  const int kWrites = 40;
  auto writer = [&](const std::string& prefix) {
    std::ostringstream quiet;
    FileHiveRegistry backend(h.folder().string(), h.home().string(), quiet);
    reg::Handle key = reg::kNoKey;
    if (backend.openKey(LM, kSettings, reg::kAllAccess, &key) != reg::kSuccess) return 2;
    for (int i = 0; i < kWrites; ++i) {
      const StoredValue v = dword(static_cast<std::uint32_t>(i));
      if (backend.setValue(key, prefix + std::to_string(i), v.type, v.data.data(), 4) !=
          reg::kSuccess)
        return 3;
      if (backend.setValue(key, prefix + " latest", v.type, v.data.data(), 4) != reg::kSuccess)
        return 4;
    }
    return 0;
  };
  std::vector<pid_t> children;
  for (const char* prefix : {"A", "B"}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // _exit keeps the child from returning into the test framework and running its teardown a
    // second time.
    if (pid == 0) ::_exit(writer(prefix));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  for (const char* prefix : {"A", "B"}) {
    for (int i = 0; i < kWrites; ++i)
      EXPECT_EQ(h.storedValue(LM, kSettings, prefix + std::to_string(i)),
                dword(static_cast<std::uint32_t>(i)))
          << prefix << i;
    // 39, the last number each loop writes.
    EXPECT_EQ(h.storedValue(LM, kSettings, std::string(prefix) + " latest"), dword(kWrites - 1));
  }
  EXPECT_EQ(h.storedValue(LM, kSettings, "Library Name"), sz("Lib 1"));
  EXPECT_TRUE(leftovers(h.folder()).empty());
}

// --- a hive that cannot be parsed ---

TEST_F(FileHive, UnparsableHiveStaysAsItWas) {
  seedSettings();
  OpenedKey early(registry(), LM, kSettings);
  ASSERT_EQ(early.status, reg::kSuccess);
  const std::string broken =
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane]\r\n"
      "\"Library Name\"=\"Lib 1\"\r\n\"First Use\"=dword:0000000z\r\n";
  writeText(machineHive(), broken);

  // An unreadable hive has no keys: opening fails as not found, a handle opened before cannot
  // query, and writes and creates are refused with kBadFormat without touching the file.
  EXPECT_EQ(OpenedKey(registry(), LM, kSettings).status, reg::kFileNotFound);
  EXPECT_EQ(OpenedKey(registry(), LM, "Software").status, reg::kFileNotFound);
  std::uint32_t size = 0;
  EXPECT_NE(registry().queryValue(early.handle, "Library Name", nullptr, nullptr, &size),
            reg::kSuccess);
  EXPECT_EQ(setText(registry(), early.handle, "Library Name", "Lib 2"), reg::kBadFormat);
  EXPECT_EQ(registry().createKey(LM, "Software\\Other"), reg::kBadFormat);
  TRegistry accessor(registry());
  accessor.SetRootKey(LM);
  EXPECT_FALSE(accessor.OpenKey(kSettings));
  EXPECT_EQ(accessor.ReadString("Library Name"), "");
  // ReadString gives an empty string for a key the accessor could not open, while ReadInteger
  // throws.
  EXPECT_THROW(accessor.ReadInteger("First Use"), ERegistryException);

  EXPECT_EQ(readText(machineHive()), broken);
  EXPECT_TRUE(leftovers(h.folder()).empty());
  // The reason, with the file and the line, is told once.
  const std::string said = h.diagnostics();
  EXPECT_NE(said.find(machineHive().string()), std::string::npos) << said;
  EXPECT_NE(said.find("line 5"), std::string::npos) << said;
  EXPECT_EQ(said.find("line 5"), said.rfind("line 5")) << said;

  // Mended, the hive serves again.
  writeText(machineHive(), "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane]\r\n");
  // The handle opened before the break works again once the file holds its key.
  EXPECT_EQ(setText(registry(), early.handle, "Library Name", "Lib 2"), reg::kSuccess);
  EXPECT_EQ(h.storedValue(LM, kSettings, "Library Name"), sz("Lib 2"));
}

TEST_F(FileHive, KeyOfAnotherRootMakesTheHiveUnusable) {
  fsys::create_directories(h.folder());
  const std::string text =
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane]\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software]\r\n\r\n";
  writeText(machineHive(), text);
  EXPECT_EQ(OpenedKey(registry(), LM, kSettings).status, reg::kFileNotFound);
  EXPECT_EQ(registry().createKey(LM, "Software\\New"), reg::kBadFormat);
  EXPECT_EQ(readText(machineHive()), text);
  EXPECT_NE(h.diagnostics().find("line 5"), std::string::npos) << h.diagnostics();
}

// --- what the user is told of an unusable hive ---

struct UnusableHive {
  const char* title;
  // Text, unless "/", becomes the file's bytes; said must appear in the message.
  std::string text;  // the file's bytes; "/" makes a folder in its place
  std::string said;  // part of the message: the line and what is wrong
};
void PrintTo(const UnusableHive& c, std::ostream* os) { *os << c.title; }

class UnusableHiveMessage : public FileHive, public ::testing::WithParamInterface<UnusableHive> {};

// whyUnusable quotes the file, says the line and fault and the remedy; the user hive, which does
// not exist, is not unusable and gives "". A create is refused and leaves the file, or the empty
// folder, as it was; once removed, the machine hive is no longer unusable.
TEST_P(UnusableHiveMessage, NamesTheFileTheLineTheFaultAndTheRemedy) {
  const UnusableHive& c = GetParam();
  fsys::create_directories(h.folder());
  if (c.text == "/")
    fsys::create_directories(machineHive());
  else
    writeText(machineHive(), c.text);

  const std::string why = registry().whyUnusable(LM);
  EXPECT_NE(why.find("\"" + machineHive().string() + "\""), std::string::npos) << why;
  EXPECT_NE(why.find(c.said), std::string::npos) << why;
  EXPECT_NE(why.find("Fix or remove the file, then start Molvane again."), std::string::npos)
      << why;
  EXPECT_EQ(registry().whyUnusable(CU), "");

  // Left as it is, however it is asked to change.
  EXPECT_EQ(registry().createKey(LM, kSettings), reg::kBadFormat);
  if (c.text == "/")
    EXPECT_TRUE(fsys::is_empty(machineHive()));
  else
    EXPECT_EQ(readText(machineHive()), c.text);
  EXPECT_TRUE(leftovers(h.folder()).empty());

  fsys::remove_all(machineHive());
  EXPECT_EQ(registry().whyUnusable(LM), "");
}

// UTF-16LE of ASCII text: the byte order mark FF FE, then each character followed by a zero byte,
// which is right for ASCII only.
std::string utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

using namespace std::string_literals;

// The s suffix on the zero-byte case keeps the zero byte and what follows it in the string; the
// line counts begin at 1 with "REGEDIT4".
INSTANTIATE_TEST_SUITE_P(
    Files, UnusableHiveMessage,
    ::testing::Values(
        UnusableHive{"Empty", "", "line 1: the file is empty"},
        UnusableHive{"Folder", "/", ": it is a folder, not a file"},
        UnusableHive{"Utf8ByteOrderMark", "\xEF\xBB\xBFREGEDIT4\r\n",
                     "line 1: the file begins with a UTF-8 byte order mark"},
        UnusableHive{"RegeditVersion5",
                     utf16le("Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane]\r\n"),
                     "line 1: the file is in regedit's \"Windows Registry Editor Version 5.00\""},
        UnusableHive{"Utf16", utf16le("REGEDIT4\r\n"), "line 1: the file is UTF-16 text"},
        UnusableHive{"StrayCr", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A\rB]\r\n",
                     "line 2: a carriage return (CR) that does not end the line"},
        UnusableHive{"ZeroByteKeyPath", "REGEDIT4\n[\0]"s, "line 2: a zero byte"},
        UnusableHive{"KeyOfAnotherRoot", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n",
                     "line 2: the key HKEY_CURRENT_USER\\A does not belong"}),
    [](const auto& test) { return std::string(test.param.title); });

// Whatever the hive holds that reads, a change writes back with it.
TEST_F(FileHive, AnOddButReadableHiveTakesChangesAndKeepsWhatItHeld) {
  // Names holding "]", a backslash or a tab, typed hex data, a control character and a key name
  // with brackets all parse; after one write the hive must equal its earlier parse with just that
  // value added.
  fsys::create_directories(h.folder());
  writeText(machineHive(),
            "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane]\n"
            "\"Odd ]\\\\\"=hex(1):0d,00\n\"\t\"=\"\x01\"\n[HKEY_LOCAL_MACHINE\\ [x]]\n");
  const HiveFormat::Hive before = h.hiveOnDisk(LM);
  TRegistry accessor(registry());
  accessor.SetRootKey(LM);
  ASSERT_TRUE(accessor.OpenKey(kSettings));
  accessor.WriteString("Library Name", "Lib 2");
  HiveFormat::Hive expected = before;
  expected.ensure("HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane")
      .set("Library Name", reg::kSz, sz("Lib 2").data);
  EXPECT_TRUE(h.hiveOnDisk(LM) == expected) << readText(machineHive());
}

// --- the installer's operation ---

TEST_F(FileHive, CreateKeyMakesFolderLevelsAndValuesAtOnce) {
  bool created = false;
  // One call makes every missing level and the values with it, and says the key was created.
  ASSERT_EQ(registry().createKey(LM, kSettings,
                                 {{"Library Name", reg::kSz, sz("Lib 1").data},
                                  {"First Use", reg::kDword, dword(0).data}},
                                 &created),
            reg::kSuccess);
  EXPECT_TRUE(created);
  EXPECT_TRUE(h.keyExists(LM, "Software"));
  EXPECT_TRUE(h.keyExists(LM, "Software\\Zarnet"));
  EXPECT_EQ(h.storedValue(LM, kSettings, "Library Name"), sz("Lib 1"));
  EXPECT_EQ(h.storedValue(LM, kSettings, "First Use"), dword(0));

  // An existing key is left exactly as it is.
  const std::string before = readText(machineHive());
  // An existing key, named in any case, is left exactly as it is: the values given are ignored and
  // created comes back false.
  ASSERT_EQ(registry().createKey(LM, "software\\zarnet\\molvane",
                                 {{"Library Name", reg::kSz, sz("Other").data}}, &created),
            reg::kSuccess);
  EXPECT_FALSE(created);
  ASSERT_EQ(registry().createKey(LM, "Software", {}, &created), reg::kSuccess);
  EXPECT_FALSE(created);
  EXPECT_EQ(readText(machineHive()), before);

  // Empty paths, empty path parts and newlines are refused, as is an unknown root, all before the
  // file is touched.
  EXPECT_EQ(registry().createKey(LM, ""), reg::kInvalidParameter);
  EXPECT_EQ(registry().createKey(LM, "a\\\\b"), reg::kInvalidParameter);
  EXPECT_EQ(registry().createKey(LM, "a\nb"), reg::kInvalidParameter);
  EXPECT_EQ(registry().createKey(0x1234, "a"), reg::kInvalidHandle);
  EXPECT_EQ(readText(machineHive()), before);
}

// --- writes that fail ---

class FailedWrite : public FileHive {
protected:
  // Each test starts from the seeded hive and remembers its bytes.
  void SetUp() override {
    seedSettings();
    before_ = readText(machineHive());
  }
  // The bytes, the absence of temporaries and the old value read through a fresh accessor must all
  // be as before the failed write.
  void expectHiveUnchanged() {
    EXPECT_EQ(readText(machineHive()), before_);
    EXPECT_TRUE(leftovers(h.folder()).empty());
    TRegistry accessor(registry());
    accessor.SetRootKey(LM);
    ASSERT_TRUE(accessor.OpenKey(kSettings));
    EXPECT_EQ(accessor.ReadString("Library Name"), "Lib 1");
  }
  // 16384 bytes, larger than the 4096-byte size limit of the limit test.
  std::vector<std::uint8_t> big_ = std::vector<std::uint8_t>(16384, 0x5A);
  std::string before_;
};

TEST_F(FailedWrite, FullDiskLeavesHiveUnchanged) {
  // Mounting needs root; the 64k tmpfs is mounted on a folder of its own.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TempDir mountDir;
  const std::string point = mountDir.path().string();
  if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + point + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "tmpfs cannot be mounted here";
  struct Unmount {
    std::string point;
    ~Unmount() {
      if (std::system(("umount '" + point + "'").c_str()) != 0) ADD_FAILURE() << "umount failed";
    }
  } unmount{point};

  const fsys::path folder = fsys::path(point) / "registry";
  std::ostringstream quiet;
  FileHiveRegistry small(folder.string(), h.home().string(), quiet);
  ASSERT_EQ(small.createKey(LM, kSettings, {{"Library Name", reg::kSz, sz("Lib 1").data}}),
            reg::kSuccess);
  const std::string hive = readText(small.hiveFile(LM));
  OpenedKey key(small, LM, kSettings);
  ASSERT_EQ(key.status, reg::kSuccess);

  // Fill what is left of the file system.
  {
    // Writes until the file system refuses, so the next write of the hive runs out of room.
    const int fd = ::open((fsys::path(point) / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  // The full disk must show as kDiskFull, with the file, the folder and the value as they were.
  EXPECT_EQ(small.setValue(key.handle, "Big", reg::kBinary, big_.data(),
                           static_cast<std::uint32_t>(big_.size())),
            reg::kDiskFull);
  EXPECT_EQ(readText(small.hiveFile(LM)), hive);
  EXPECT_TRUE(leftovers(folder).empty());
  EXPECT_EQ(query(small, key.handle, "Big"), std::nullopt);

  // With room again the same write goes through.
  fsys::remove(fsys::path(point) / "filler");
  // With room again the same write succeeds, so the failure left nothing behind that stands in its
  // way.
  EXPECT_EQ(small.setValue(key.handle, "Big", reg::kBinary, big_.data(),
                           static_cast<std::uint32_t>(big_.size())),
            reg::kSuccess);
}

TEST_F(FailedWrite, FileSizeLimitLeavesHiveUnchanged) {
  // A file size limit makes the temporary's write fail part-way, for root as for anyone.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // child; the limit binds root too. Exit codes 10 and 11 tell which step failed.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    std::ostringstream quiet;
    FileHiveRegistry backend(h.folder().string(), h.home().string(), quiet);
    reg::Handle key = reg::kNoKey;
    if (backend.openKey(LM, kSettings, reg::kAllAccess, &key) != reg::kSuccess) ::_exit(11);
    const long status = backend.setValue(key, "Library Name", reg::kBinary, big_.data(),
                                         static_cast<std::uint32_t>(big_.size()));
    ::_exit(status == reg::kWriteFault ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expectHiveUnchanged();
}

TEST_F(FailedWrite, ReadOnlyFolderLeavesHiveUnchanged) {
  // Root writes into read-only folders: as root the write is made by an unprivileged user
  // (nobody), who owns the registry's folder and files as a user owns their own.
  const bool root = ::geteuid() == 0;
  const uid_t nobody = 65534;
  if (root) {
    ASSERT_EQ(::chown(h.folder().c_str(), nobody, nobody), 0);
    for (const auto& e : fsys::recursive_directory_iterator(h.folder()))
      ASSERT_EQ(::lchown(e.path().c_str(), nobody, nobody), 0) << e.path();
  }
  ASSERT_EQ(::chmod(h.folder().c_str(), 0555), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group is dropped before the user, as a process that is no longer root cannot change its
    // group; the check after it makes sure root's rights are really gone.
    if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(10);
    if (::geteuid() == 0) ::_exit(11);
    std::ostringstream quiet;
    FileHiveRegistry backend(h.folder().string(), h.home().string(), quiet);
    reg::Handle key = reg::kNoKey;
    if (backend.openKey(LM, kSettings, reg::kAllAccess, &key) != reg::kSuccess) ::_exit(12);
    ::_exit(setText(backend, key, "Library Name", "Lib 2") == reg::kAccessDenied ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The folder is made writable again before any assertion can return, so that the temporary
  // folder can still be removed.
  ASSERT_EQ(::chmod(h.folder().c_str(), 0755), 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10, 11: not run as another user; 12: not opened; 13: written";
  expectHiveUnchanged();
}

TEST_F(FailedWrite, HiveMadeReadOnlyAfterOpeningLeavesHiveUnchanged) {
  TRegistry accessor(registry());
  accessor.SetRootKey(LM);
  ASSERT_TRUE(accessor.OpenKey(kSettings));
  // The accessor's key was opened while the hive could be written, so only the write meets the
  // read-only file.
  ASSERT_EQ(::chmod(machineHive().c_str(), 0444), 0);
  EXPECT_THROW(accessor.WriteString("Library Name", "Lib 2"), ERegistryException);
  // The failed write keeps the accessor's key open.
  EXPECT_EQ(accessor.CurrentPath(), kSettings);
  // Restored before the check, whose accessor opens with all rights and would be refused by a
  // read-only hive.
  ASSERT_EQ(::chmod(machineHive().c_str(), 0644), 0);
  expectHiveUnchanged();
}

}  // namespace

#endif  // !_WIN32
