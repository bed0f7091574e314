# Where a window's controls are, read from its layout in res/ (res/Main.layout and the others),
# for the tests that click them on a real display. Sourced; ROOT is the repository. Every answer
# is in the window's client coordinates, in pixels at the density given (96 dpi when none is),
# scaled as platform/layout's scaleToDpi scales them.
#
#   layout_point LAYOUT CONTROL [DPI]    the middle of a control, as "x y"
#   layout_tick LAYOUT CONTROL [DPI]     the middle of a check box's tick mark, at its left
#   layout_row LAYOUT GROUP INDEX [DPI]  a point of a radio group's row, on its button's text
#   layout_blank LAYOUT [DPI]            the window's own background, clear of every control
#   layout_client LAYOUT [DPI]           the client area's size, as "WxH"
#   layout_caption LAYOUT                the window's caption
#
# LAYOUT is the file's name without ".layout" (Main, NewLibName, RenameLibName).

# _layout QUERY LAYOUT [CONTROL] [INDEX] [DPI]: the one reader behind the functions above.
_layout() {
  local file="$ROOT/res/$2.layout"
  [ -f "$file" ] || { echo "layout: no $file" >&2; return 1; }
  awk -v query="$1" -v want="${3:-}" -v index_="${4:-0}" -v dpi="${5:-96}" '
    # A setting of the current line, "key=value" or key="value with spaces".
    function setting(key,   rest) {
      if (!match($0, "[ \t]" key "=(\"[^\"]*\"|[^ \t]*)")) return ""
      rest = substr($0, RSTART + length(key) + 2, RLENGTH - length(key) - 2)
      if (rest ~ /^"/) rest = substr(rest, 2, length(rest) - 2)
      return rest
    }
    # scaleToDpi: pixels * dpi / 96, halves rounded away from zero.
    function scaled(p) { return p >= 0 ? int((p * dpi + 48) / 96) : -int((-p * dpi + 48) / 96) }
    $1 == "form" {
      caption = setting("caption")
      split(setting("client"), c, "x"); clientW = c[1]; clientH = c[2]
      if (clientW == "") {
        # Given with the frame: the design frame (platform/layout) takes 8 pixels across, 27 down.
        split(setting("outer"), c, "x"); clientW = c[1] - 8; clientH = c[2] - 27
      }
    }
    $1 == "font" { fontHeight[$2] = setting("height") }
    $1 == "control" {
      n = $2; order[++count] = n; parent[n] = setting("parent"); font[n] = setting("font")
      split(setting("bounds"), b, ","); left[n] = b[1]; top[n] = b[2]; width[n] = b[3]; height[n] = b[4]
      items[n] = gsub(/[ \t]item="[^"]*"/, "&")
    }
    # Window coordinates: a control inside a group is placed in the group'"'"'s client area.
    function windowLeft(n,   x) { x = left[n]; while (parent[n] in left) { n = parent[n]; x += left[n] } return x }
    function windowTop(n,   y) { y = top[n]; while (parent[n] in top) { n = parent[n]; y += top[n] } return y }
    function fail(why) { print "layout: " why > "/dev/stderr"; failed = 1; exit 1 }
    END {
      if (failed) exit 1
      if (query == "caption") { print caption; exit }
      if (query == "client") { print scaled(clientW) "x" scaled(clientH); exit }
      if (query == "blank") {
        # Midway between the farthest edges of the controls and those of the client area.
        for (i = 1; i <= count; i++) {
          n = order[i]
          if (windowLeft(n) + width[n] > right) right = windowLeft(n) + width[n]
          if (windowTop(n) + height[n] > bottom) bottom = windowTop(n) + height[n]
        }
        print scaled(int((right + clientW) / 2)), scaled(int((bottom + clientH) / 2)); exit
      }
      if (!(want in left)) fail("no control " want " in " FILENAME)
      x = windowLeft(want); y = windowTop(want)
      if (query == "point") { print scaled(x + int(width[want] / 2)), scaled(y + int(height[want] / 2)); exit }
      # A check box draws its 13-pixel tick mark at its left, halfway down.
      if (query == "tick") { print scaled(x + 6), scaled(y + int(height[want] / 2)); exit }
      if (query == "row") {
        # The rows of a radio group, by the rule of TRadioGroup::RowRect: below a caption line of
        # the group font'"'"'s height and two pixels, the height left over (less 5) shared evenly
        # among the items, 8 pixels in from the left and 10 narrower than the group.
        if (items[want] < 1) fail(want " has no items")
        if (index_ < 0 || index_ >= items[want]) fail(want " has no row " index_)
        line = (font[want] in fontHeight ? fontHeight[font[want]] : 11) + 2
        usable = height[want] - line - 5
        row = int(usable / items[want])
        first = line + 1 + int((usable % items[want]) / 2)
        # A quarter of the way along the row, where the context menu opens from the keyboard.
        print scaled(x + 8 + int((width[want] - 10) / 4)), scaled(y + first + row * index_ + int(row / 2)); exit
      }
      fail("unknown query " query)
    }' "$file"
}

layout_point() { _layout point "$1" "$2" 0 "${3:-96}"; }
layout_tick() { _layout tick "$1" "$2" 0 "${3:-96}"; }
layout_row() { _layout row "$1" "$2" "$3" "${4:-96}"; }
layout_blank() { _layout blank "$1" "" 0 "${2:-96}"; }
layout_client() { _layout client "$1" "" 0 "${2:-96}"; }
layout_caption() { _layout caption "$1"; }
