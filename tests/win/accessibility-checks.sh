# Molvane.exe as a screen reader and a high-contrast user meet it under Wine: its windows read
# from another program through Microsoft Active Accessibility (names, roles, states,
# descriptions), a switch made with nothing but the controls' default actions and heard as the
# active slot's new name, and the window drawn in a high-contrast scheme set in the prefix.
# Sourced by scripts/test-windows-ui, whose helpers (tests/win/ui/lib.sh) and folders it uses; it
# starts from the state "used" and leaves Party active and the colours as found.

# a11y_read TITLE: what the probe reads of the window, into $A11Y_TREE.
a11y_read() {
  A11Y_TREE="$RESULTS/msaa-$(echo "$1" | tr -c 'A-Za-z0-9\n' '-').txt"
  "$WINE" "$BUILD_DIR/molvane_accessibility_probe.exe" read "$1" 2>/dev/null | tr -d '\r' >"$A11Y_TREE"
  [ -s "$A11Y_TREE" ]
}
# a11y_reads ROLE NAME [STATE] [DESCRIPTION]: the last read holds that control, with the state
# among its states (a leading "-": not among them) and that description.
a11y_reads() {
  local line states
  line="$(awk -F'|' -v r="$1" -v n="$2" '$1 == r && $2 == n' "$A11Y_TREE" | head -n1)"
  [ -n "$line" ] || { echo "    no $1 named [$2] in $A11Y_TREE"; return 1; }
  states=",$(echo "$line" | cut -d'|' -f3),"
  if [ -n "${3:-}" ]; then
    if [ "${3#-}" != "$3" ]; then
      [[ "$states" != *",${3#-},"* ]] || { echo "    [$2] is ${3#-}"; return 1; }
    else
      [[ "$states" == *",$3,"* ]] || { echo "    [$2] is [$states], not $3"; return 1; }
    fi
  fi
  [ -z "${4:-}" ] || [ "$(echo "$line" | cut -d'|' -f4-)" = "$4" ] ||
    { echo "    [$2] is described as [$(echo "$line" | cut -d'|' -f4-)]"; return 1; }
}
# a11y_act TITLE NAME [HEARD]: the default action of the control named NAME, as a screen reader
# runs it; with HEARD, the program must announce a control's new name HEARD.
a11y_act() {
  "$WINE" "$BUILD_DIR/molvane_accessibility_probe.exe" act "$@" 2>&1 | tr -d '\r' >"$RESULTS/msaa-act.txt"
  local code=${PIPESTATUS[0]}
  [ "$code" -eq 0 ] || sed 's/^/    /' "$RESULTS/msaa-act.txt"
  return "$code"
}

# colour_at PNG X Y: the pixel's colour as "R,G,B".
colour_at() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info: 2>/dev/null
}
# colours_in PNG X Y W H: the distinct colours of a part of the picture, one "R,G,B" a line.
colours_in() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -depth 8 txt:- 2>/dev/null |
    sed -n 's/^[0-9]*,[0-9]*: (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | sort -u
}
has_colour() { colours_in "$1" "$2" "$3" "$4" "$5" | grep -qx "$6" || { echo "    no $6 in $2,$3 ${4}x$5"; return 1; }; }
lacks_colour() { ! colours_in "$1" "$2" "$3" "$4" "$5" | grep -qx "$6" || { echo "    $6 in $2,$3 ${4}x$5"; return 1; }; }

# a11y_ground_is PNG R,G,B: a screenshot of the main window, whose ground is that colour.
a11y_ground_is() {
  import -window "$main" "$1" 2>/dev/null && [ "$(colour_at "$1" $(layout_blank Main))" = "$2" ]
}

a11y_start() { open_main program-a11y.log "$1" && main="$MAIN"; }

accessibility_checks() {
  echo "== Molvane.exe read through Microsoft Active Accessibility"
  a11y_start "Molvane.exe shows its window" || return 0
  check "the probe reads the main window from outside" eventually a11y_read "$MAIN_CAPTION"
  check "  \"Add library\", a push button" a11y_reads "push button" "Add library"
  check "  \"Make library active\", a push button" a11y_reads "push button" "Make library active"
  check "  \"Help\", a push button named by its hint" a11y_reads "push button" "Help"
  check "  \"Molvane on the web\", a link that says what it does" \
    a11y_reads link "Molvane on the web" linked "Opens Molvane's web site in your browser."
  check "  \"Files to move\", a list named by its label" a11y_reads list "Files to move"
  check "    its database files ticked and read-only" a11y_reads "  list item" "iTunes Library.itl" read-only
  check "    ticked" a11y_reads "  list item" "iTunes Library.itl" checked
  check "    Party's playlist free to tick" a11y_reads "  list item" "Playlist.m3u" -read-only
  check "  \"Available libraries\", the slots' group named by its label" \
    a11y_reads grouping "Available libraries"
  check "  Party's slot says it is active, and is selected" a11y_reads "radio button" "Party, active" checked
  check "  Lib 1's slot is a plain library" a11y_reads "radio button" "Lib 1" -checked
  check "  an empty slot is not offered as a library" a11y_reads "radio button" "Empty slot"
  check "  the options' group is named \"Options\", not with blanks" a11y_reads grouping "Options"
  check "  the first option says what it does" \
    a11y_reads "check box" "Overwrite library files when switching libraries" checked \
    "When ticked, a switch first saves the iTunes folder's ticked files into the library that was active."
  check "  the second option, ticked before" \
    a11y_reads "check box" "Copy contents of current library into new library" checked
  check "  the lamp is hidden from a screen reader" a11y_reads graphic "" invisible
  shot msaa-read

  check "Lib 1's slot picked by its default action" a11y_act "$MAIN_CAPTION" "Lib 1"
  check "\"Make library active\" by its default action, heard as \"Lib 1, active\"" \
    a11y_act "$MAIN_CAPTION" "Make library active" "Lib 1, active"
  check "  the switch stores \"Library Name\" = Lib 1" eventually reg_is "Library Name" "REG_SZ Lib 1"
  check "  the iTunes folder holds Lib 1's database" eventually contents_are "$ITUNES" everyday "${DATABASE[@]}"
  a11y_read "$MAIN_CAPTION"
  check "  and the slots read Lib 1 active and selected, Party plain" \
    eval 'a11y_reads "radio button" "Lib 1, active" checked && a11y_reads "radio button" Party -checked'
  check "Party again the same way" \
    eval 'a11y_act "$MAIN_CAPTION" Party && a11y_act "$MAIN_CAPTION" "Make library active" "Party, active"'
  check "  \"Library Name\" = Party" eventually reg_is "Library Name" "REG_SZ Party"

  check "\"Add library\" by its default action opens the name dialog" \
    eval 'a11y_act "$MAIN_CAPTION" "Add library" && eventually visible "$NAME_DIALOG_TITLE"'
  check "  whose edit box is named by its label" eventually a11y_read "$(layout_caption NewLibName)"
  check "  \"Library name\", an edit box" a11y_reads text "Library name"
  check "  \"Cancel\", a push button" a11y_reads "push button" "Cancel"
  check "  which its default action closes" \
    eval 'a11y_act "$(layout_caption NewLibName)" Cancel && eventually hidden "$NAME_DIALOG_TITLE"'
  close_main "$main"

  echo "== Molvane.exe in a high-contrast scheme"
  # What Windows does when the user turns high contrast on: the scheme's colours for the session
  # (the black one: white text, a cyan highlight, green for greyed text), and no visual style,
  # which Wine's own theme would paint over them with. Programs started afterwards take both.
  local themes='HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' theme before
  theme="$(wine_reg_value "$themes" ThemeActive)"
  "$WINE" reg add "$themes" /v ThemeActive /d 0 /f >/dev/null 2>&1
  before="$("$WINE" "$BUILD_DIR/molvane_accessibility_probe.exe" colours 15:0,0,0 18:255,255,255 5:0,0,0 \
    8:255,255,255 13:26,235,255 14:0,0,0 17:63,242,63 2>/dev/null | tr -d '\r')"
  if a11y_start "Molvane.exe shows its window in the scheme"; then
    local picture="$RESULTS/high-contrast.png"
    check "the window's ground is the scheme's black" eventually a11y_ground_is "$picture" 0,0,0
    check "  the heading \"Files to move\" in the scheme's white, not maroon" \
      eval "has_colour '$picture' 17 16 98 16 255,255,255 && lacks_colour '$picture' 17 16 98 16 128,0,0"
    check "  the slots' texts in the scheme's white" has_colour "$picture" 210 50 120 18 255,255,255
    check "  the lamp in the scheme's highlight beside Party's slot" \
      has_colour "$picture" 181 75 6 11 26,235,255
    check "  the locked rows' text in the scheme's greyed colour" has_colour "$picture" 32 40 130 52 63,242,63
    close_main "$main"
  fi
  # The session and the prefix as they were.
  # shellcheck disable=SC2086
  "$WINE" "$BUILD_DIR/molvane_accessibility_probe.exe" colours $before >/dev/null 2>&1
  if [ -n "$theme" ]; then
    "$WINE" reg add "$themes" /v ThemeActive /t "${theme%% *}" /d "${theme#* }" /f >/dev/null 2>&1
  else
    "$WINE" reg delete "$themes" /v ThemeActive /f >/dev/null 2>&1
  fi
}

