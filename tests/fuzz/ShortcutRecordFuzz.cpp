// The list of the desktop shortcuts Molvane made, which a person or another program may change:
// a text the reader takes is exactly the text the writer writes for the entries it gives, each
// a library the scan lists and a file in a folder, no file twice; and what the writer writes
// comes back as it was.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "LibraryNames.h"
#include "ShortcutRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  using Entry = ShortcutRecord::Entry;

  if (const std::optional<std::vector<Entry>> entries = ShortcutRecord::decode(input)) {
    require(ShortcutRecord::encode(*entries) == input,
            "a text the reader takes is the writer's text for its entries");
    std::set<std::string> paths;
    for (const Entry& e : *entries) {
      require(LibraryNames::isLibraryFolderName(e.library),
              "a library the reader gives is one the scan lists");
      const std::size_t slash = e.path.rfind('\\');
      require(slash != std::string::npos && slash > 0 &&
                  LibraryNames::isPlainName(e.path.substr(slash + 1)),
              "a path the reader gives is a file's in a folder");
      require(paths.insert(e.path).second, "the reader gives no path twice");
    }
  }

  // The input cut in two as one entry's library and path, the writer's text read back.
  const std::size_t cut = input.find('\x01');
  if (cut != std::string::npos) {
    const std::vector<Entry> entries = {{input.substr(0, cut), input.substr(cut + 1)}};
    const std::optional<std::vector<Entry>> back =
        ShortcutRecord::decode(ShortcutRecord::encode(entries));
    if (back) require(*back == entries, "what the writer writes comes back as it was");
  }
  return 0;
}
