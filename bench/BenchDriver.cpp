// Runs every benchmark and prints one line per figure: the program's time, the baseline's time
// and their ratio, each the median of the runs, program and baseline taken alternately.
//   molvane_bench --work <folder> [--size-mib N] [--runs N] [--bin <folder>]
//                 [--clone-dir <folder on a fresh XFS> | --clone-skip <reason>]
//                 [--only name,name] [--keep]
//                 [--wine <wine64> --win-bin <folder> --wine-music <folder> | --win-skip <reason>]
// The work folder receives the benchmark homes; it is emptied first and removed at the end
// unless --keep asks to look at them (or to run a harness on them under a profiler).
// start-up-win32 starts Molvane.exe and its Win32 baseline, both from the --win-bin folder, with
// the given Wine (whose prefix WINEPREFIX names, its server kept running by the caller), on the
// display DISPLAY names; --wine-music is that prefix's user's music folder, where Molvane.exe
// looks, as a Linux path.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "LibraryFiles.h"
#include "WindowWatch.h"
#include "Locations.h"
#include "TRegistry.h"
#include "layout/Layout.h"
#include "registry/FileHiveRegistry.h"

namespace {

namespace stdfs = std::filesystem;

struct Options {
  stdfs::path work, bin;
  std::uint64_t sizeMiB = 1024;
  int runs = 5;
  stdfs::path cloneDir;
  std::string cloneSkip = "no XFS folder given (scripts/bench makes one when run as root)";
  std::vector<std::string> only;
  bool keep = false;
  stdfs::path wine, winBin, wineMusic;
  std::string winSkip = "no Wine given (scripts/bench gives it)";
};

struct Run {
  long long wallNs = 0;
  long maxRssKiB = 0;
  std::string out;
};

long long nowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

[[noreturn]] void die(const std::string& why) {
  std::cerr << "molvane_bench: " << why << "\n";
  std::exit(1);
}

// The priority of the start-up figure's processes where the system allows it: above the other
// work of a shared machine, whose load otherwise decides most of a start-up's time.
constexpr int kRealtimePriority = 50;

bool setRealtime(bool on) {
  sched_param param{};
  param.sched_priority = on ? kRealtimePriority : 0;
  return ::sched_setscheduler(0, on ? SCHED_FIFO : SCHED_OTHER, &param) == 0;
}

// Whether processes may run at real-time priority here (as root, or with the right limits).
bool realtimeAllowed() {
  const bool allowed = setRealtime(true);
  if (allowed) setRealtime(false);
  return allowed;
}

// Runs a program to its end with its standard output captured, at real-time priority when asked
// and allowed. startNs is the moment just before the process was made.
Run spawn(const std::vector<std::string>& argv, long long* startNs = nullptr,
          bool realtime = false) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) die("pipe failed");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::fflush(nullptr);
  const long long start = nowNs();
  const pid_t pid = ::fork();
  if (pid < 0) die("fork failed");
  if (pid == 0) {
    if (realtime) setRealtime(true);
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::execvp(args[0], args.data());
    std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(errno));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  Run run;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) die("wait failed");
  run.wallNs = nowNs() - start;
  run.maxRssKiB = usage.ru_maxrss;
  if (startNs) *startNs = start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    for (const std::string& a : argv) command += a + " ";
    die("failed: " + command);
  }
  return run;
}

// The count numbers that follow key in a harness's output.
std::vector<long long> fields(const std::string& out, const std::string& key, int count) {
  std::istringstream in(out);
  std::string word;
  while (in >> word) {
    if (word != key) continue;
    std::vector<long long> values(static_cast<std::size_t>(count));
    for (long long& value : values)
      if (!(in >> value)) die("no number after " + key + " in: " + out);
    return values;
  }
  die("no " + key + " in: " + out);
}

long long field(const std::string& out, const std::string& key) { return fields(out, key, 1)[0]; }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string seconds(double ns) {
  char text[32];
  if (ns >= 1e9)
    std::snprintf(text, sizeof text, "%.3f s", ns / 1e9);
  else
    std::snprintf(text, sizeof text, "%.1f ms", ns / 1e6);
  return text;
}

std::string mib(double kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", kib / 1024);
  return text;
}

void line(const std::string& name, const std::string& program, const std::string& baseline,
          double ratio, const std::string& goal, bool met, const std::string& note) {
  std::printf("%-14s program %11s   baseline %11s   ratio %6.3f   goal %-7s %-6s %s\n",
              name.c_str(), program.c_str(), baseline.c_str(), ratio, goal.c_str(),
              met ? "met" : "MISSED", note.c_str());
  std::fflush(stdout);
}

std::string sizeNote(std::uint64_t libraryBytes, int runs) {
  std::ostringstream note;
  const std::uint64_t mib = (libraryBytes + (1u << 19)) >> 20;
  note << "(library " << mib << " MiB, " << 2 * mib << " MiB copied, median of " << runs << ")";
  return note.str();
}

bool wanted(const Options& o, const std::string& name) {
  return o.only.empty() || std::find(o.only.begin(), o.only.end(), name) != o.only.end();
}

// Two libraries of the switch's files and the iTunes folder holding a third set, every file's
// data its own; "One" is active and CheckBox1 ticked.
std::uint64_t makeSwitchHome(const BenchHome& home, std::uint64_t sizeMiB) {
  std::uint32_t seed = 1;
  std::uint64_t total = 0;
  for (const LibraryFile& f : switchLibrary(sizeMiB)) {
    writeData(home.library("One") / f.name, f.bytes, seed++);
    writeData(home.library("Two") / f.name, f.bytes, seed++);
    writeData(home.iTunes / f.name, f.bytes, seed++);
    total += f.bytes;
  }
  home.settings("One", true);
  return total;
}

struct SwitchTimes {
  std::vector<double> program, baseline, programRss;
};

// Switches back and forth between the two libraries, alternating with cp followed by sync of
// the same files copied the same two ways (the iTunes folder's into the active library, the
// other library's into the iTunes folder). between, when given, runs after each pair.
SwitchTimes switchRuns(const Options& o, const BenchHome& home, const std::vector<std::string>& cp,
                       const std::function<void()>& between = {}) {
  const std::vector<std::string> extras = extraFileNames();
  const std::vector<LibraryFile> names = switchLibrary(1);
  SwitchTimes times;
  std::string active = "One";
  for (int i = 0; i < o.runs; ++i) {
    const std::string other = active == "One" ? "Two" : "One";
    std::vector<std::string> args = {(o.bin / "molvane_bench_switch").string(), home.root.string(),
                                     other};
    args.insert(args.end(), extras.begin(), extras.end());
    const Run program = spawn(args);
    times.program.push_back(static_cast<double>(field(program.out, "switch_ns")));
    times.programRss.push_back(static_cast<double>(program.maxRssKiB));
    active = other;

    const std::string next = active == "One" ? "Two" : "One";
    // sync with file names flushes each file as the program flushes its copies.
    std::vector<std::string> saveBack = cp, load = cp, sync = {"sync"};
    for (const LibraryFile& f : names) {
      saveBack.push_back((home.iTunes / f.name).string());
      load.push_back((home.libraries / next / f.name).string());
      sync.push_back((home.libraries / active / f.name).string());
      sync.push_back((home.iTunes / f.name).string());
    }
    saveBack.push_back((home.libraries / active).string() + "/");
    load.push_back(home.iTunes.string() + "/");
    const long long start = nowNs();
    spawn(saveBack);
    spawn(load);
    spawn(sync);
    times.baseline.push_back(static_cast<double>(nowNs() - start));
    if (between) between();
  }
  return times;
}

void switchCopy(const Options& o) {
  const BenchHome home(o.work / "switch");
  const BenchHome small(o.work / "switch-small");
  const std::uint64_t bytes = makeSwitchHome(home, o.sizeMiB);
  const std::uint64_t smallBytes = makeSwitchHome(small, 1);

  std::vector<double> smallRss;
  std::string smallActive = "One";
  const SwitchTimes times = switchRuns(o, home, {"cp"}, [&] {
    // The memory baseline: the same switch of a 1 MiB library, in turn with the others.
    const std::string other = smallActive == "One" ? "Two" : "One";
    std::vector<std::string> args = {(o.bin / "molvane_bench_switch").string(), small.root.string(),
                                     other};
    const std::vector<std::string> extras = extraFileNames();
    args.insert(args.end(), extras.begin(), extras.end());
    smallRss.push_back(static_cast<double>(spawn(args).maxRssKiB));
    smallActive = other;
  });

  if (wanted(o, "switch-copy")) {
    const double p = median(times.program), b = median(times.baseline);
    line("switch-copy", seconds(p), seconds(b), p / b, "<= 1.10", p / b <= 1.10,
         sizeNote(bytes, o.runs) + " CheckBox1 ticked, against cp + sync");
  }
  if (wanted(o, "switch-memory")) {
    const double p = median(times.programRss), b = median(smallRss);
    const double difference = p - b;
    line("switch-memory", mib(p), mib(b), p / b, "< 8 MiB", difference < 8 * 1024,
         "(peak RSS: the " + std::to_string((bytes + 512 * 1024) >> 20) +
             " MiB library's switch takes " + mib(std::max(0.0, difference)) + " more than the " +
             std::to_string((smallBytes + 512 * 1024) >> 20) + " MiB library's; median of " +
             std::to_string(o.runs) + ")");
  }
}

void switchClone(const Options& o) {
  if (o.cloneDir.empty()) {
    std::printf("%-14s skipped: %s\n", "switch-clone", o.cloneSkip.c_str());
    return;
  }
  const BenchHome home(o.cloneDir / "switch");
  const std::uint64_t bytes = makeSwitchHome(home, o.sizeMiB);
  const SwitchTimes times = switchRuns(o, home, {"cp", "--reflink=never"});
  if (!o.keep) stdfs::remove_all(home.root);
  const double p = median(times.program), b = median(times.baseline);
  line("switch-clone", seconds(p), seconds(b), p / b, "<= 0.05", p / b <= 0.05,
       sizeNote(bytes, o.runs) + " on a fresh XFS, against cp --reflink=never + sync");
}

void startup(const Options& o) {
  const BenchHome home(o.work / "startup");
  const char* libraries[] = {"Everyday", "Party", "Classical", "Kids", "Archive"};
  for (const char* name : libraries) {
    const stdfs::path folder = home.library(name);
    for (const char* file : LibraryFiles) writeData(folder / file, 4096, 1);
  }
  for (const char* file : LibraryFiles) writeData(home.iTunes / file, 4096, 1);
  const int files = 2000;
  for (int i = 0; i < files - 4; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Track %04d.m4a", i + 1);
    writeData(home.libraries / "Everyday" / name, 64, 1);
  }
  home.settings("Everyday", true);

  const std::string harness = (o.bin / "molvane_bench_startup").string();
  const std::string bare = (o.bin / "molvane_bench_bare_window").string();
  const std::string plain = (o.bin / "molvane_bench_plain_window").string();
  const bool realtime = realtimeAllowed();
  // A start lasts a fraction of a second, and the spread between runs on a shared machine is
  // larger than the differences measured: ten times the runs, still only seconds in all.
  const int rounds = 10 * o.runs;
  const bool claimFigure = wanted(o, "start-up-claim");
  std::vector<double> program, bareTimes, plainTimes, unclaimedTimes;
  for (int i = 0; i <= rounds; ++i) {  // the first round warms the caches and is not counted
    long long start = 0;
    const Run p = spawn({harness, home.root.string()}, &start, realtime);
    if (field(p.out, "items") != files) die("the file list does not hold the active library");
    const std::vector<long long> size = fields(p.out, "size", 2);
    long long bareStart = 0;
    const Run b =
        spawn({bare, std::to_string(size[0]), std::to_string(size[1])}, &bareStart, realtime);
    long long plainStart = 0;
    const Run q = spawn({plain, home.libraries.string(), "Everyday"}, &plainStart, realtime);
    if (field(q.out, "items") != files) die("the plain window does not list the active library");
    if (fields(q.out, "size", 2) != size) die("the plain window's size differs from the program's");
    long long unclaimedStart = 0;
    Run u;
    if (claimFigure) {
      u = spawn({harness, home.root.string(), "--without-claim"}, &unclaimedStart, realtime);
      if (field(u.out, "items") != files) die("the file list does not hold the active library");
    }
    if (i == 0) continue;
    if (claimFigure)
      unclaimedTimes.push_back(static_cast<double>(field(u.out, "paint_ns") - unclaimedStart));
    program.push_back(static_cast<double>(field(p.out, "paint_ns") - start));
    bareTimes.push_back(static_cast<double>(field(b.out, "paint_ns") - bareStart));
    plainTimes.push_back(static_cast<double>(field(q.out, "paint_ns") - plainStart));
  }
  const double p = median(program), b = median(bareTimes), q = median(plainTimes);
  const std::string note = "(five libraries, 2000 files in the active one, against ";
  const std::string runs =
      "; median of " + std::to_string(rounds) + (realtime ? ", at real-time priority)" : ")");
  if (wanted(o, "start-up"))
    line("start-up", seconds(p), seconds(b), p / b, "<= 1.25", p / b <= 1.25,
         note + "a bare window" + runs);
  if (wanted(o, "start-up-qt"))
    line("start-up-qt", seconds(p), seconds(q), p / q, "<= 1.10", p / q <= 1.10,
         note + "the same window written directly with Qt Widgets" + runs);
  if (claimFigure) {
    // What making sure of one running copy adds: the lock, and the local socket it listens on.
    const double u = median(unclaimedTimes);
    line("start-up-claim", seconds(p), seconds(u), p / u, "< +5 ms", p - u < 5e6,
         "(the program against the same start without the claim of the one running copy" + runs);
  }
}

// A program started without waiting for its end, as a user starts one.
struct Started {
  pid_t pid = 0;
  long long atNs = 0;
};

Started launch(const std::vector<std::string>& argv, bool realtime) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::fflush(nullptr);
  Started s;
  s.atNs = nowNs();
  s.pid = ::fork();
  if (s.pid < 0) die("fork failed");
  if (s.pid == 0) {
    if (realtime) setRealtime(true);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return s;
}

void stop(const Started& s) {
  ::kill(s.pid, SIGKILL);
  int status = 0;
  while (::waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Molvane.exe against the same window written straight in Win32 (bench/PlainWin32Window.cpp),
// both under Wine, from process start to the window's picture on the display: five libraries,
// 2000 files in the active one, as the start-up figures have. Each start is ended once its
// window shows; the first of each warms the caches and gives the picture the later starts must
// show, and the two programs' pictures must be the same.
void startupWin32(const Options& o) {
  if (o.wine.empty() || o.winBin.empty() || o.wineMusic.empty()) {
    std::printf("%-14s skipped: %s\n", "start-up-win32", o.winSkip.c_str());
    return;
  }
  // The prefix is the benchmark's own: its music folder's iTunes and libraries are made anew.
  const stdfs::path music = o.wineMusic;
  const stdfs::path libraries = music / "Molvane";
  stdfs::remove_all(libraries);
  stdfs::remove_all(music / "iTunes");
  stdfs::create_directories(music / "iTunes");
  const char* names[] = {"Everyday", "Party", "Classical", "Kids", "Archive"};
  for (const char* name : names) {
    stdfs::create_directories(libraries / name);
    for (const char* file : LibraryFiles) writeData(libraries / name / file, 4096, 1);
  }
  for (const char* file : LibraryFiles) writeData(music / "iTunes" / file, 4096, 1);
  const int files = 2000;
  for (int i = 0; i < files - 4; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Track %04d.m4a", i + 1);
    writeData(libraries / "Everyday" / name, 64, 1);
  }
  const std::string key = "HKLM\\Software\\Zarnet\\Molvane";
  const std::string wine = o.wine.string();
  spawn({wine, "reg", "add", key, "/v", "Library Name", "/t", "REG_SZ", "/d", "Everyday", "/f"});
  for (const char* value : {"First Use", "Overwrite Library"})
    spawn({wine, "reg", "add", key, "/v", value, "/t", "REG_DWORD", "/d", "1", "/f"});
  spawn({wine, "reg", "add", key, "/v", "Copy Content", "/t", "REG_DWORD", "/d", "0", "/f"});

  const std::string title = windowLayout("Main").prop("caption");
  const std::string program = (o.winBin / "Molvane.exe").string();
  const std::string plain = (o.winBin / "molvane_bench_plain_win32.exe").string();
  WindowWatch watch;
  // At real-time priority where allowed, as the other start-up figures; the processes that the
  // program starts (Wine's desktop) inherit it, and scripts/bench gives it to Wine's server and
  // to the display.
  const bool realtime = realtimeAllowed();
  const int rounds = std::max(20, 4 * o.runs);
  std::vector<double> programTimes, plainTimes;
  WindowWatch::Picture programPicture, plainPicture;
  auto start = [&](const std::string& exe, WindowWatch::Picture& picture, std::vector<double>& times,
                   bool first) {
    const Started s = launch({wine, exe}, realtime);
    WindowWatch::Shown shown;
    try {
      shown = watch.waitShown(title, first ? nullptr : &picture, 30000);
    } catch (const std::exception& e) {
      stop(s);
      die(stdfs::path(exe).filename().string() + ": " + e.what());
    }
    stop(s);
    if (first)
      picture = shown.picture;
    else
      times.push_back(static_cast<double>(shown.atNs - s.atNs));
  };
  for (int i = 0; i <= rounds; ++i) {
    start(program, programPicture, programTimes, i == 0);
    start(plain, plainPicture, plainTimes, i == 0);
    if (i == 0 && programPicture != plainPicture)
      die("the Win32 baseline's window differs from Molvane.exe's in " +
          std::to_string(WindowWatch::differingPixels(programPicture, plainPicture)) + " of " +
          std::to_string(programPicture.pixels.size()) + " pixels");
  }
  std::vector<double> sortedProgram = programTimes, sortedPlain = plainTimes;
  std::sort(sortedProgram.begin(), sortedProgram.end());
  std::sort(sortedPlain.begin(), sortedPlain.end());
  const double p = median(programTimes), b = median(plainTimes);
  auto spread = [](const std::vector<double>& v) {
    return seconds(v[v.size() / 4]) + " to " + seconds(v[v.size() * 3 / 4]);
  };
  line("start-up-win32", seconds(p), seconds(b), p / b, "<= 1.10", p / b <= 1.10,
       "(five libraries, 2000 files in the active one, under Wine, to the window's picture on the "
       "display, against the same window written straight in Win32; median of " +
           std::to_string(rounds) + (realtime ? " at real-time priority" : "") + ", middle half " +
           spread(sortedProgram) + " against " + spread(sortedPlain) + ")");
}

// The Windows path of a Linux path, through the drive Wine maps to the root.
std::string winePath(const stdfs::path& path) {
  std::string out = "Z:" + path.string();
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// The first bytes of a file, to tell which library's copy it is.
std::string head(const stdfs::path& file) {
  std::string data(4096, '\0');
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) die("cannot read " + file.string());
  data.resize(std::fread(data.data(), 1, data.size(), in));
  std::fclose(in);
  return data;
}

// Molvane.exe making the other of two libraries active through /activate, with "Overwrite
// library files when switching libraries" ticked, under Wine, against Windows' own copy of the
// same files the same two ways (bench/CopyWin32.cpp), taken in turn; then the same switch of a
// 1 MiB library for the peak working set. The four database files are what /activate copies
// (the file list ticks them); what a switch keeps is removed after each, outside the timing, so
// that the figure needs the disk of about five libraries.
void switchWin32(const Options& o) {
  if (o.wine.empty() || o.winBin.empty() || o.wineMusic.empty()) {
    std::printf("%-14s skipped: %s\n", "switch-win32", o.winSkip.c_str());
    return;
  }
  const stdfs::path music = o.wineMusic;
  const stdfs::path libraries = music / "Molvane";
  const stdfs::path iTunes = music / "iTunes";
  const std::string wine = o.wine.string();
  const std::string key = "HKLM\\Software\\Zarnet\\Molvane";
  const std::string program = (o.winBin / "Molvane.exe").string();
  const std::string copier = (o.winBin / "molvane_bench_copy_win32.exe").string();
  std::vector<std::string> names;
  for (const char* file : LibraryFiles) names.push_back(file);

  // The home of a switch of this size: "One" active, its files in the iTunes folder.
  auto makeHome = [&](std::uint64_t sizeMiB) {
    stdfs::remove_all(libraries);
    stdfs::remove_all(iTunes);
    for (const stdfs::path& folder : {iTunes, libraries / "One", libraries / "Two"})
      stdfs::create_directories(folder);
    std::uint32_t seed = 1;
    std::uint64_t total = 0;
    for (const LibraryFile& f : switchLibrary(sizeMiB)) {
      if (std::find(names.begin(), names.end(), f.name) == names.end()) continue;
      writeData(libraries / "One" / f.name, f.bytes, seed++);
      writeData(libraries / "Two" / f.name, f.bytes, seed++);
      writeData(iTunes / f.name, f.bytes, seed++);
      total += f.bytes;
    }
    spawn({wine, "reg", "add", key, "/v", "Library Name", "/t", "REG_SZ", "/d", "One", "/f"});
    for (const char* value : {"First Use", "Overwrite Library"})
      spawn({wine, "reg", "add", key, "/v", value, "/t", "REG_DWORD", "/d", "1", "/f"});
    spawn({wine, "reg", "add", key, "/v", "Copy Content", "/t", "REG_DWORD", "/d", "0", "/f"});
    stdfs::remove(libraries / ".active-library");
    return total;
  };
  // One switch by Molvane.exe, checked: the iTunes folder holds the library made active, and
  // the one left holds what the iTunes folder held.
  std::string active = "One";
  auto switchOnce = [&](Run& run) {
    const std::string other = active == "One" ? "Two" : "One";
    std::vector<std::string> before;
    for (const std::string& name : names) before.push_back(head(iTunes / name));
    run = spawn({wine, program, "/activate", other});
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (head(iTunes / names[i]) != head(libraries / other / names[i]) ||
          head(libraries / active / names[i]) != before[i])
        die("switch-win32: Molvane.exe did not make " + other + " active (" + names[i] + ")");
    }
    stdfs::remove_all(libraries / ".replaced");
    active = other;
  };

  const std::uint64_t bytes = makeHome(o.sizeMiB);
  std::vector<double> programTimes, baselineTimes, programRss;
  for (int i = 0; i < o.runs; ++i) {
    Run run;
    switchOnce(run);
    programTimes.push_back(static_cast<double>(run.wallNs));
    programRss.push_back(static_cast<double>(run.maxRssKiB));

    const std::string next = active == "One" ? "Two" : "One";
    std::vector<std::string> args = {wine, copier};
    std::vector<stdfs::path> made;
    for (const std::string& name : names) {
      made.push_back(libraries / active / (".bench-" + name));
      args.insert(args.end(), {winePath(iTunes / name), winePath(made.back())});
    }
    for (const std::string& name : names) {
      made.push_back(iTunes / (".bench-" + name));
      args.insert(args.end(), {winePath(libraries / next / name), winePath(made.back())});
    }
    baselineTimes.push_back(static_cast<double>(spawn(args).wallNs));
    for (const stdfs::path& file : made)
      if (!stdfs::exists(file)) die("switch-win32: the baseline did not copy " + file.string());
    for (const stdfs::path& file : made) stdfs::remove(file);
  }

  const std::uint64_t smallBytes = makeHome(1);
  active = "One";
  std::vector<double> smallRss;
  for (int i = 0; i < o.runs; ++i) {
    Run run;
    switchOnce(run);
    smallRss.push_back(static_cast<double>(run.maxRssKiB));
  }
  if (!o.keep) {
    stdfs::remove_all(libraries);
    stdfs::remove_all(iTunes);
  }

  const double p = median(programTimes), b = median(baselineTimes);
  line("switch-win32", seconds(p), seconds(b), p / b, "<= 1.10", p / b <= 1.10,
       sizeNote(bytes, o.runs) + " Molvane.exe /activate under Wine, from process start to its "
                                 "end, against CopyFileExW + FlushFileBuffers");
  const double r = median(programRss), s = median(smallRss);
  line("switch-win32-memory", mib(r), mib(s), r / s, "< 8 MiB", r - s < 8 * 1024,
       "(peak working set of the Wine process: the " + std::to_string((bytes + 512 * 1024) >> 20) +
           " MiB library's switch takes " + mib(std::max(0.0, r - s)) + " more than the " +
           std::to_string((smallBytes + 512 * 1024) >> 20) + " MiB library's; median of " +
           std::to_string(o.runs) + ")");
}

void relist(const Options& o) {
  const BenchHome home(o.work / "relist");
  const int entries = 20000;
  for (const char* file : LibraryFiles) {
    writeData(home.library("Big") / file, 64, 1);
    writeData(home.library("Small") / file, 64, 1);
    writeData(home.iTunes / file, 64, 1);
  }
  for (int i = 0; i < entries - 4; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Track %05d.m4a", i + 1);
    writeData(home.libraries / "Big" / name, 0, 1);
  }
  home.settings("Small", true);
  const Run r = spawn({(o.bin / "molvane_bench_relist").string(), home.root.string(), "Big",
                       "Small", std::to_string(o.runs)});
  std::vector<double> program, baseline;
  std::istringstream in(r.out);
  std::string key;
  long long p = 0, b = 0, items = 0;
  std::string itemsKey;
  while (in >> key >> p >> b >> itemsKey >> items) {
    if (items != entries) die("the pick listed " + std::to_string(items) + " entries");
    program.push_back(static_cast<double>(p));
    baseline.push_back(static_cast<double>(b));
  }
  if (static_cast<int>(program.size()) != o.runs) die("relist: unexpected output: " + r.out);
  const double mp = median(program), mb = median(baseline);
  line("relist", seconds(mp), seconds(mb), mp / mb, "<= 2", mp / mb <= 2,
       "(a slot whose folder holds 20000 entries, against filling a plain QListWidget; median of " +
           std::to_string(o.runs) + ")");
}

// A hive grown to many keys by a person or another program: the time from making the registry
// to the settings key being open (the hive file read and parsed), against reading the file.
void hiveOpen(const Options& o) {
  const stdfs::path folder = o.work / "hive";
  stdfs::create_directories(folder);
  const int keys = 100000;
  std::string text = "REGEDIT4\r\n\r\n";
  char entry[160];
  for (int i = 0; i < keys - 1; ++i) {
    std::snprintf(entry, sizeof entry,
                  "[HKEY_LOCAL_MACHINE\\Software\\Vendor %03d\\Product %06d]\r\n"
                  "\"Name\"=\"Item %d\"\r\n\"Count\"=dword:%08x\r\n\r\n",
                  i % 1000, i, i, i);
    text += entry;
  }
  // The settings key last, where a linear search would find it last.
  text +=
      "[HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane]\r\n\"Library Name\"=\"Lib 1\"\r\n"
      "\"First Use\"=dword:00000001\r\n\r\n";
  const stdfs::path file = folder / "HKEY_LOCAL_MACHINE.reg";
  {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out))
      die("cannot write " + file.string());
  }

  std::vector<double> program, baseline;
  for (int i = 0; i <= o.runs; ++i) {  // the first round warms the caches and is not counted
    std::ostringstream quiet;
    long long start = nowNs();
    FileHiveRegistry registry(folder.string(), o.work.string(), quiet);
    TRegistry accessor(registry);
    accessor.SetRootKey(reg::kLocalMachine);
    const bool opened = accessor.OpenKey(Locations::kSettingsKey);
    const long long opening = nowNs() - start;
    if (!opened || accessor.ReadString("Library Name") != "Lib 1")
      die("the settings key did not open: " + quiet.str());

    start = nowNs();
    std::string read;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) die("cannot read " + file.string());
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) read.append(buffer, n);
    std::fclose(in);
    const long long reading = nowNs() - start;
    if (read.size() != text.size()) die("short read of " + file.string());
    if (i == 0) continue;
    program.push_back(static_cast<double>(opening));
    baseline.push_back(static_cast<double>(reading));
  }
  const double p = median(program), b = median(baseline);
  line("hive-open", seconds(p), seconds(b), p / b, "< 1 s", p < 1e9,
       "(a hive of " + std::to_string(keys) + " keys, " +
           mib(static_cast<double>(text.size()) / 1024) +
           ": opening the settings key against reading the file; median of " +
           std::to_string(o.runs) + ")");
  if (!o.keep) stdfs::remove_all(folder);
}

Options parse(int argc, char** argv) {
  Options o;
  o.bin = stdfs::canonical("/proc/self/exe").parent_path();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) die(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--work")
      o.work = value();
    else if (arg == "--bin")
      o.bin = value();
    else if (arg == "--size-mib")
      o.sizeMiB = parseCount(value(), "--size-mib");
    else if (arg == "--runs")
      o.runs = static_cast<int>(parseCount(value(), "--runs"));
    else if (arg == "--clone-dir")
      o.cloneDir = value();
    else if (arg == "--clone-skip")
      o.cloneSkip = value();
    else if (arg == "--wine")
      o.wine = value();
    else if (arg == "--win-bin")
      o.winBin = value();
    else if (arg == "--wine-music")
      o.wineMusic = value();
    else if (arg == "--win-skip")
      o.winSkip = value();
    else if (arg == "--keep")
      o.keep = true;
    else if (arg == "--only") {
      std::istringstream names(value());
      for (std::string name; std::getline(names, name, ',');) o.only.push_back(name);
    } else
      die("unknown option " + arg);
  }
  if (o.work.empty()) die("--work <folder> is required");
  if (o.sizeMiB < 1) die("--size-mib must be at least 1");
  if (o.runs < 5) die("--runs must be at least 5");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  stdfs::remove_all(o.work);
  stdfs::create_directories(o.work);
  if (wanted(o, "switch-copy") || wanted(o, "switch-memory")) switchCopy(o);
  if (wanted(o, "switch-clone")) switchClone(o);
  if (wanted(o, "start-up") || wanted(o, "start-up-qt") || wanted(o, "start-up-claim"))
    startup(o);
  if (wanted(o, "start-up-win32")) startupWin32(o);
  if (wanted(o, "switch-win32")) switchWin32(o);
  if (wanted(o, "relist")) relist(o);
  if (wanted(o, "hive-open")) hiveOpen(o);
  if (!o.keep) stdfs::remove_all(o.work);
  return 0;
}
