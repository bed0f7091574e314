// Every name the rule for new libraries accepts can be a folder on every system the program
// runs on, is listed by the library scan at the next start, and stays inside the libraries
// root. Checked here without the rule's own helpers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "LibraryNames.h"

namespace {

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Windows' device names, every spelling of the digit after COM and LPT included.
bool isDevice(const std::string& name) {
  std::string base = upper(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL"})
    if (base == device) return true;
  static const std::array<std::string, 15> digits = {
      "1", "2", "3", "4", "5", "6", "7", "8", "9",
      "\xB9", "\xB2", "\xB3", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
  for (const char* stem : {"COM", "LPT"})
    for (const std::string& digit : digits)
      if (base == stem + digit) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string problem = LibraryNames::newLibraryNameProblem(name);
  const std::string folder = "C:\\Users\\ann\\My Music\\Molvane\\" + name;
  const std::string tooLong = LibraryNames::pathLengthProblem(folder, name, "iTunes Library.itl");
  if (tooLong.empty())
    require(name.size() <= LibraryNames::kMaxComponent &&
                folder.size() <= LibraryNames::kMaxFolderPath,
            "a name within the limits fits them");
  if (!problem.empty()) return 0;

  require(LibraryNames::isLibraryEntry(name), "an accepted name is listed by the library scan");
  require(!name.empty() && name.find_first_not_of(". ") != std::string::npos,
          "an accepted name is not made of dots and blanks");
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    require(u >= 32, "an accepted name holds no control character");
    require(std::string("\\/<>:\"|?*").find(c) == std::string::npos,
            "an accepted name holds no character Windows refuses");
  }
  require(name.front() != ' ' && name.back() != ' ' && name.back() != '.',
          "an accepted name keeps its spelling on Windows");
  require(!isDevice(name), "an accepted name is no device");
  require(LibraryNames::sameLibraryName(name, upper(name)), "names compare without ASCII case");
  return 0;
}
