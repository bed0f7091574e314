/*
 * Writes freedesktop launchers and reads their arguments back. entryText quotes each argument with
 * execArgument and then escapes the whole Exec value with escapedValue. argumentsOf undoes these
 * two steps in reverse order, first unescapedValue and then execWords, and accepts a launcher only
 * when its first word is program_. make writes the text through files_ and then calls trust_ when
 * one was given. desktopTrust builds such a Trust: it marks the file executable and, when gio was
 * found, runs gio for at most about three seconds.
 */
#include "FreedesktopShortcuts.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "PosixFileSystem.h"
#include "SearchPath.h"

extern char** environ;

namespace {

// Characters the Exec key reserves: an argument holding any is quoted.
const char* const kReserved = " \t\n\"'\\><~|&;$*?#`()";

}  // namespace

FreedesktopShortcuts::FreedesktopShortcuts(fs::FileSystem& files, std::string desktop,
                                           std::string program, std::string icon, Trust trust)
    : files_(files),
      desktop_(std::move(desktop)),
      program_(std::move(program)),
      icon_(std::move(icon)),
      trust_(std::move(trust)) {}

// Escapes backslash, newline, tab and carriage return. A blank is written as "\s" only in the
// first position, so a reader that trims blanks before the value keeps it; later blanks stay as
// they are.
std::string FreedesktopShortcuts::escapedValue(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      // Blanks before a value are not part of it.
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += text[i];
    }
  }
  return out;
}

// The argument is quoted when it is empty or holds a reserved character. Inside quotes, a
// backslash goes before ", `, $ and \. A "%" is doubled whether or not the argument is quoted. For
// example, a$b becomes "a\$b", and escapedValue then turns that into "a\\$b" in the file.
std::string FreedesktopShortcuts::execArgument(const std::string& argument) {
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
  std::string out = quote ? "\"" : "";
  for (char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    // A lone "%" would be a field code.
    if (c == '%') out += '%';
    out += c;
  }
  return quote ? out + "\"" : out;
}

// Exec holds the program first, then each argument after one blank. The Icon line is left out when
// icon is empty.
std::string FreedesktopShortcuts::entryText(const std::string& program, const std::string& icon,
                                            const Shortcut& shortcut) {
  std::string exec = execArgument(program);
  for (const std::string& argument : shortcut.arguments) exec += " " + execArgument(argument);
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + escapedValue(shortcut.title) + "\n";
  text += "Comment=" + escapedValue(shortcut.comment) + "\n";
  text += "Exec=" + escapedValue(exec) + "\n";
  if (!icon.empty()) text += "Icon=" + escapedValue(icon) + "\n";
  text += "Terminal=false\n";
  return text;
}

// Reverses escapedValue. A backslash at the very end, or one before any letter other than s, n, t,
// r or \, gives nullopt.
std::optional<std::string> FreedesktopShortcuts::unescapedValue(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

// Splits on blanks. For example, "a\$b" c gives {a$b, c}. A bare word with any reserved character
// fails. Inside quotes, ` and $ fail unless escaped. Anywhere, "%" is accepted only as "%%".
std::optional<std::vector<std::string>> FreedesktopShortcuts::execWords(const std::string& exec) {
  std::vector<std::string> words;
  std::size_t i = 0;
  for (;;) {
    while (i < exec.size() && exec[i] == ' ') ++i;
    if (i == exec.size()) return words;
    std::string word;
    if (exec[i] == '"') {
      // Quoted: up to the closing quote, "\" before one of the four it escapes.
      for (++i;; ++i) {
        if (i == exec.size()) return std::nullopt;
        const char c = exec[i];
        if (c == '"') break;
        if (c == '\\') {
          if (++i == exec.size() || std::string("\"`$\\").find(exec[i]) == std::string::npos)
            return std::nullopt;
          word += exec[i];
        } else if (c == '%') {
          if (++i == exec.size() || exec[i] != '%') return std::nullopt;
          word += '%';
        } else if (c == '`' || c == '$') {
          return std::nullopt;
        } else {
          word += c;
        }
      }
      // Steps past the closing quote. Anything but a blank or the end right after it (as in "a"b)
      // is refused.
      ++i;
      if (i < exec.size() && exec[i] != ' ') return std::nullopt;
    } else {
      for (; i < exec.size() && exec[i] != ' '; ++i) {
        const char c = exec[i];
        if (c == '%') {
          if (++i == exec.size() || exec[i] != '%') return std::nullopt;
          word += '%';
        } else if (std::string(kReserved).find(c) != std::string::npos) {
          return std::nullopt;
        } else {
          word += c;
        }
      }
    }
    words.push_back(std::move(word));
  }
}

// Reads only a regular file of at most 64 KiB. Exec counts only inside the [Desktop Entry] group,
// because each "[" line switches inEntry.
std::optional<std::vector<std::string>> FreedesktopShortcuts::argumentsOf(const std::string& path) {
  // A launcher is a few lines; anything larger is none of ours.
  std::string text;
  if (files_.kindOf(path) != fs::EntryKind::File || files_.fileSize(path) > 64 * 1024 ||
      !files_.readFile(path, text))
    return std::nullopt;
  std::optional<std::string> exec;
  bool inEntry = false;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    if (!line.empty() && line[0] == '[') inEntry = line == "[Desktop Entry]";
    else if (inEntry && line.rfind("Exec=", 0) == 0) {
      if (exec) return std::nullopt;  // twice: no launcher
      exec = unescapedValue(line.substr(5));
      if (!exec) return std::nullopt;
    }
  }
  if (!exec) return std::nullopt;
  std::optional<std::vector<std::string>> words = execWords(*exec);
  // The first word must equal program_ exactly. A launcher with no arguments yields an empty list,
  // not nullopt.
  if (!words || words->empty() || words->front() != program_) return std::nullopt;
  words->erase(words->begin());
  return words;
}

// The text is written first; the answer of trust_ is ignored.
fs::Result FreedesktopShortcuts::make(const std::string& path, const Shortcut& shortcut) {
  if (fs::Result r = files_.writeFile(path, entryText(program_, icon_, shortcut)); !r) return r;
  // An untrusted launcher is still there, and asks before it runs: no reason to fail.
  if (trust_) trust_(path);
  return fs::Result::success();
}

// gio is looked up once, when the Trust is made, not on each call.
FreedesktopShortcuts::Trust FreedesktopShortcuts::desktopTrust(const std::string& searchPath) {
  const std::string gio = SearchPath::find(searchPath, "gio");
  return [gio](const std::string& path) -> std::string {
    const std::string file = PosixFileSystem::nativePath(path);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::strerror(errno);
    // Executable by whoever may read it, as the desktops ask.
    const mode_t readers = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
    // Shifting the read bits right by two gives the matching execute bits. For example, 0644 has
    // readers 0444, which gives 0111, so the new mode is 0755. Bits above 0777 are kept.
    if (::chmod(file.c_str(), (st.st_mode & 07777) | (readers >> 2)) != 0)
      return std::strerror(errno);
    if (gio.empty()) return {};
    std::vector<std::string> words = {gio, "set", file, "metadata::trusted", "true"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // gio's output and errors go to /dev/null.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, gio.c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return std::strerror(spawned);
    // Without a desktop session gio may look for one for a long time; the file is executable
    // whatever it does, so it is given a few seconds.
    int status = 0;
    pid_t ended = 0;
    // Polls 30 times, 100 ms apart. waitpid answers 0 while gio runs; an interrupted wait is tried
    // again after the sleep.
    for (int tenths = 0; tenths < 30; ++tenths) {
      ended = ::waitpid(child, &status, WNOHANG);
      if (ended != 0 && !(ended < 0 && errno == EINTR)) break;
      ::usleep(100000);
    }
    // gio is killed and then reaped, so it leaves no zombie.
    if (ended == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return "gio did not answer";
    }
    // Success needs gio to have exited normally with status 0.
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0
               ? std::string()
               : "gio could not mark it trusted";
  };
}
