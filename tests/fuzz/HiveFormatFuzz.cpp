// The hive reader and writer agree: for any text the reader takes, writing what it read and
// reading that again gives the same hive, and writing it again gives the same bytes. A text it
// refuses is refused naming a line of the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "registry/HiveFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  HiveFormat::Hive hive;
  try {
    hive = HiveFormat::parse(text);
  } catch (const HiveFormat::ParseError& e) {
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    require(e.line() >= 1 && e.line() <= lines, "a refusal names a line of the text");
    require(!e.reason().empty(), "a refusal says what is wrong");
    return 0;
  }
  // write() throwing here would itself be a finding: the writer refused what the reader took.
  const std::string written = HiveFormat::write(hive);
  const HiveFormat::Hive again = HiveFormat::parse(written);
  require(again == hive, "parse(write(parse(text))) == parse(text)");
  require(HiveFormat::write(again) == written, "writing the hive again gives the same bytes");
  for (const HiveFormat::Key& key : hive.keys()) {
    require(hive.find(key.path()) == &key, "each key is found by its own path");
    require(hive.exists(key.path()), "each key exists");
    for (const HiveFormat::Value& value : key.values())
      require(key.find(value.name) == &value, "each value is found by its own name");
  }
  return 0;
}
