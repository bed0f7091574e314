// The switch journal's text, which a crash or a person may leave in any state: what the reader
// takes, the writer writes again as a text the reader takes back to the same journal; each
// entry's line is its own line of the text; a journal that strays names a line of the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "SwitchJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  SwitchJournal read;
  if (!SwitchJournal::decode(input, read)) return 0;

  const std::string written = read.encode();
  SwitchJournal again;
  require(SwitchJournal::decode(written, again), "the writer's text of a journal is taken back");
  require(again.encode() == written, "a journal written twice is written the same");

  std::size_t lines = 0;
  for (char c : input) lines += c == '\n';
  std::size_t previousLine = 0;
  for (const SwitchJournal::Entry& e : read.entries) {
    require(e.line > previousLine && e.line < lines, "entries stand on lines of their own, in order");
    previousLine = e.line;
    require(!e.folder.empty() && !e.name.empty(), "every entry names a folder and a file");
  }

  read.musicFolder = "C:\\Users\\me\\Music";
  const std::string stray =
      read.strayEntry("C:\\journal", [](const std::string& path) { return path; });
  if (!stray.empty()) {
    require(stray.rfind("line ", 0) == 0, "a stray entry is named by its line");
    const std::size_t line = std::stoul(stray.substr(5));
    require(line >= 3 && line < lines, "the line named is one of the journal's own");
  }
  return 0;
}
