// The layout parser either gives a layout with a form and every control's kind and parent, or
// fails with std::runtime_error naming the line; nothing else escapes it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "layout/Layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Layout layout;
  try {
    layout = parseLayout(text);
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    require(what.rfind("layout line ", 0) == 0 || what == "layout has no form",
            "a failure names the line: " + what);
    return 0;
  }
  require(!layout.formName.empty(), "a layout has a form");
  for (const LayoutControl& c : layout.controls) {
    require(!c.kind.empty(), "every control has a kind");
    require(!c.parent.empty(), "every control has a parent");
  }
  return 0;
}
