// The installer's duty tool, molvane-setup, run as the scripts run it.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "RegistryContract.h"
#include "TempDir.h"
#include "registry/FileHiveRegistry.h"
#include "registry/HiveFormat.h"

namespace fsys = std::filesystem;
using contract::dword;
using contract::sz;

namespace {

// The full key path the tool writes and every test reads back; value() looks it up by this whole
// string in the parsed hive.
const char* const kSettingsPath = "HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane";

// The tool sits beside the test binary; ctest also names the build folder.
fsys::path setupTool() {
  // A non-empty setting wins; otherwise the tool is sought in the folder of the running test
  // binary, found through the /proc/self/exe link.
  const char* dir = std::getenv("MOLVANE_TEST_BINARY_DIR");
  if (dir && *dir) return fsys::path(dir) / "molvane-setup";
  return fsys::read_symlink("/proc/self/exe").parent_path() / "molvane-setup";
}

// Runs the tool with the arguments in the environment given (nothing else of the test's own)
// and answers its exit status (-1 when it did not exit); what it prints goes to *out, what it
// writes to stderr to the file errors when one is given.
int runSetup(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
             std::string* out = nullptr, const fsys::path& errors = {}) {
  // execve takes non-const char pointers, so argv and envp point into tool, args and environment,
  // which all outlive the execve call.
  const std::string tool = setupTool().string();
  std::vector<char*> argv{const_cast<char*>(tool.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The environment is built only from the list given. The default empty list runs the tool with
  // no variables at all, not even HOME or PATH, as the version and argument tests do.
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // A failed pipe or fork answers -1, the same as a child that did not exit.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  // In the child, stdout goes to the pipe's write end and both original ends are closed. Once the
  // parent closes its copy too, the parent's read ends when the child exits.
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // A stderr file that cannot be opened gives exit 126, and a failed execve gives 127. The
    // caller sees these as ordinary statuses, not -1.
    if (!errors.empty()) {
      const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
    }
    ::execve(tool.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // All output is read before waitpid. A child that filled the pipe while the parent waited would
  // otherwise block forever.
  std::string printed;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    printed.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  if (out) *out = printed;
  int status = 0;
  // Gives -1 for a failed wait or a child killed by a signal; otherwise gives the exit code, 0 to
  // 255.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Each test gets a fresh TempDir. The registry folder lies under the config folder that
// XDG_CONFIG_HOME names, at config/molvane/registry.
class InstallerDuty : public ::testing::Test {
protected:
  void SetUp() override {
    // An ASSERT here ends the test before its body runs when the tool is not built.
    ASSERT_TRUE(fsys::exists(setupTool())) << setupTool() << " is not built";
    // Only home is made. The config folder is left absent, and PrintsTheMusicFolderItWouldUse
    // checks that it stays so.
    fsys::create_directories(home_);
  }
  // The tool takes two arguments, the registry folder and then the home folder.
  // WrongArgumentsAreRefused shows that any other count exits with 2.
  int run() { return runSetup({folder_.string(), home_.string()}, environment()); }
  // The desktop's folders are read from a configuration folder of the test's own.
  std::vector<std::string> environment() const {
    return {"XDG_CONFIG_HOME=" + (dir_.path() / "config").string()};
  }
  // A non-zero exit is recorded as a failure, but the output is still returned for the caller's
  // comparison.
  std::string printedMusicFolder() {
    std::string out;
    EXPECT_EQ(runSetup({"--music-folder", home_.string()}, environment(), &out), 0);
    return out;
  }
  // The hive file is named after its root key and sits in the registry folder.
  fsys::path hive() const { return folder_ / "HKEY_LOCAL_MACHINE.reg"; }
  // The library path used when no other music folder qualifies: My Documents/My Music under home.
  fsys::path library() const { return home_ / "My Documents" / "My Music" / "Molvane" / "Lib 1"; }
  // Returns nullptr when either the key or the value is missing.
  const HiveFormat::Value* value(const HiveFormat::Hive& h, const char* name) const {
    const HiveFormat::Key* key = h.find(kSettingsPath);
    return key ? key->find(name) : nullptr;
  }

  // dir_ is declared before folder_ and home_. Members are built in declaration order, so
  // dir_.path() is ready when both paths are made.
  TempDir dir_;
  fsys::path folder_ = dir_.path() / "config" / "molvane" / "registry";
  fsys::path home_ = dir_.path() / "home";
};

TEST_F(InstallerDuty, MakesTheSettingsKeyAndTheFirstLibrary) {
  ASSERT_EQ(run(), 0);
  const HiveFormat::Hive h = HiveFormat::parse(readText(hive()));
  const HiveFormat::Key* key = h.find(kSettingsPath);
  ASSERT_NE(key, nullptr);
  // Exactly four values, so the tool may add nothing beyond the four checked below.
  ASSERT_EQ(key->values().size(), 4u);
  struct Expected {
    const char* name;
    contract::StoredValue stored;
  };
  for (const Expected& e : {Expected{"Library Name", sz("Lib 1")},
                            Expected{"First Use", dword(0)},
                            Expected{"Overwrite Library", dword(1)},
                            Expected{"Copy Content", dword(0)}}) {
    const HiveFormat::Value* v = value(h, e.name);
    ASSERT_NE(v, nullptr) << e.name;
    EXPECT_EQ((contract::StoredValue{v->type, v->data}), e.stored) << e.name;
  }
  // Six bytes, one more than the five characters of "Lib 1".
  EXPECT_EQ(value(h, "Library Name")->data.size(), 6u);
  EXPECT_TRUE(fsys::is_directory(library()));
  // The first library is made as an empty folder.
  EXPECT_TRUE(fsys::is_empty(library()));
}

TEST_F(InstallerDuty, LeavesAnExistingKeyAndFolderAlone) {
  ASSERT_EQ(run(), 0);
  // The user's own state since then.
  {
    // The quiet stream takes whatever the registry prints, so the test output stays clean.
    std::ostringstream quiet;
    FileHiveRegistry registry(folder_.string(), home_.string(), quiet);
    reg::Handle key = reg::kNoKey;
    ASSERT_EQ(registry.openKey(reg::kLocalMachine, "Software\\Zarnet\\Molvane", reg::kAllAccess,
                               &key),
              reg::kSuccess);
    const auto name = sz("Party Mix");
    ASSERT_EQ(registry.setValue(key, "Library Name", name.type, name.data.data(),
                                static_cast<std::uint32_t>(name.data.size())),
              reg::kSuccess);
    registry.closeKey(key);
  }
  writeText(library() / "iTunes Library.itl", "library data");
  // The snapshot is taken after the user's own edits. The comparison then covers only the second
  // run, which must change neither the hive nor the library file.
  const std::string before = readText(hive());

  ASSERT_EQ(run(), 0);
  EXPECT_EQ(readText(hive()), before);
  EXPECT_EQ(readText(library() / "iTunes Library.itl"), "library data");
}

TEST_F(InstallerDuty, WithTheKeyPresentMakesNoFolder) {
  // A user who removed the first library keeps it removed.
  {
    std::ostringstream quiet;
    FileHiveRegistry registry(folder_.string(), home_.string(), quiet);
    // The key is made with no values at all; its presence alone must stop the tool from making the
    // library folder.
    ASSERT_EQ(registry.createKey(reg::kLocalMachine, "Software\\Zarnet\\Molvane"), reg::kSuccess);
  }
  ASSERT_EQ(run(), 0);
  EXPECT_FALSE(fsys::exists(home_ / "My Documents"));
}

// Other folders already in the libraries root do not stop Lib 1 from being made, and their
// contents survive.
TEST_F(InstallerDuty, KeepsWhatIsInAnExistingLibrariesRoot) {
  fsys::create_directories(library().parent_path() / "Party Mix");
  writeText(library().parent_path() / "Party Mix" / "a.txt", "a");
  ASSERT_EQ(run(), 0);
  EXPECT_TRUE(fsys::is_directory(library()));
  EXPECT_EQ(readText(library().parent_path() / "Party Mix" / "a.txt"), "a");
}

TEST_F(InstallerDuty, UnparsableHiveIsNotOverwrittenAndTheReasonIsSaid) {
  fsys::create_directories(folder_);
  // The hive breaks on its third line. The check further down expects the reason to name that
  // line.
  const std::string broken = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software]\r\nnot a value\r\n";
  writeText(hive(), broken);
  const fsys::path errors = dir_.path() / "stderr.txt";
  // Exit status 1, distinct from the 2 given for wrong arguments. stderr is captured to a file so
  // its exact text can be compared.
  EXPECT_EQ(runSetup({folder_.string(), home_.string()}, environment(), nullptr, errors), 1);
  EXPECT_EQ(readText(hive()), broken);
  EXPECT_FALSE(fsys::exists(library()));
  // The words the program's own failure box shows, once.
  std::ostringstream quiet;
  // The registry's own diagnosis of the same hive must be what the tool prints: once, after its
  // name prefix, with one newline.
  const std::string why =
      FileHiveRegistry(folder_.string(), home_.string(), quiet).whyUnusable(reg::kLocalMachine);
  ASSERT_NE(why.find("line 3"), std::string::npos) << why;
  EXPECT_EQ(readText(errors), "molvane-setup: " + why + "\n");
}

// When only ~/Music holds the subfolder this test makes, the library goes there and My Documents
// is never created.
TEST_F(InstallerDuty, MakesTheFirstLibraryWhereTheDesktopsMusicFolderHoldsITunes) {
  fsys::create_directories(home_ / "Music" / "iTunes");
  ASSERT_EQ(run(), 0);
  EXPECT_TRUE(fsys::is_directory(home_ / "Music" / "Molvane" / "Lib 1"));
  EXPECT_FALSE(fsys::exists(home_ / "My Documents"));
}

TEST_F(InstallerDuty, ReadsTheDesktopsMusicFolderFromTheConfigurationFolder) {
  fsys::create_directories(dir_.path() / "config");
  // The user-dirs file names $HOME/Musik. Both candidates hold the subfolder, and the configured
  // folder wins.
  writeText(dir_.path() / "config" / "user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  fsys::create_directories(home_ / "Musik" / "iTunes");
  fsys::create_directories(home_ / "Music" / "iTunes");
  ASSERT_EQ(run(), 0);
  EXPECT_TRUE(fsys::is_directory(home_ / "Musik" / "Molvane" / "Lib 1"));
  EXPECT_FALSE(fsys::exists(home_ / "Music" / "Molvane"));
}

// When both the written My Documents/My Music path and ~/Music hold the subfolder, the written
// path is chosen.
TEST_F(InstallerDuty, KeepsTheWrittenMusicFolderWhenItHoldsITunes) {
  fsys::create_directories(home_ / "My Documents" / "My Music" / "iTunes");
  fsys::create_directories(home_ / "Music" / "iTunes");
  ASSERT_EQ(run(), 0);
  EXPECT_TRUE(fsys::is_directory(library()));
  EXPECT_FALSE(fsys::exists(home_ / "Music" / "Molvane"));
}

// Three states are checked in turn. With nothing present, the default path is printed. An existing
// Music/Molvane folder moves the choice to ~/Music. The subfolder under My Music moves it back.
TEST_F(InstallerDuty, PrintsTheMusicFolderItWouldUse) {
  EXPECT_EQ(printedMusicFolder(), (home_ / "My Documents" / "My Music").string() + "\n");
  fsys::create_directories(home_ / "Music" / "Molvane");
  EXPECT_EQ(printedMusicFolder(), (home_ / "Music").string() + "\n");
  fsys::create_directories(home_ / "My Documents" / "My Music" / "iTunes");
  EXPECT_EQ(printedMusicFolder(), (home_ / "My Documents" / "My Music").string() + "\n");
  // It only looks: nothing is made.
  EXPECT_FALSE(fsys::exists(dir_.path() / "config"));
  EXPECT_FALSE(fsys::exists(home_ / "My Documents" / "My Music" / "Molvane"));
}

TEST_F(InstallerDuty, PrintsTheProjectsVersion) {
  std::string out;
  // The expected text is joined at compile time from adjacent string literals and the build's
  // version macro.
  EXPECT_EQ(runSetup({"--version"}, {}, &out), 0);
  EXPECT_EQ(out, "molvane-setup " MOLVANE_PROJECT_VERSION "\n");
}

TEST_F(InstallerDuty, WrongArgumentsAreRefused) {
  // Zero, one or three arguments all give exit 2, and nothing is created.
  EXPECT_EQ(runSetup({}), 2);
  EXPECT_EQ(runSetup({folder_.string()}), 2);
  EXPECT_EQ(runSetup({folder_.string(), home_.string(), "extra"}), 2);
  EXPECT_FALSE(fsys::exists(folder_));
}

}  // namespace

#endif  // !_WIN32
