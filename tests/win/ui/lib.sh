# Helpers of the Windows program's suite (scripts/test-windows-ui), sourced after
# scripts/wine-prefix.sh and tests/support/layout.sh: counting checks, waiting, the program's
# windows and clicks on its controls by name, the registry and files as the checks read them,
# Molvane Setup, and the states of the prefix each group of checks starts from.
#
# The caller sets BUILD_DIR, SETUP, WORK, RESULTS and WINEPREFIX, and calls ui_prefix_paths once
# the prefix is made.

# ---------------------------------------------------------------- counting and waiting
source "$ROOT/tests/support/check.sh"
# Waits up to 20 s for a condition that the program brings about on its own time.
eventually() {
  local i
  for i in $(seq 1 100); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
shot() { import -window root "$RESULTS/$1.png" 2>/dev/null || true; }

# ---------------------------------------------------------------- windows and clicks
# Window titles as xdotool searches for them: the layouts' captions, matched whole.
title_of() { printf '^%s$' "$(layout_caption "$1" | sed 's/[].[^$*+?(){}|\\]/\\&/g')"; }
MAIN_TITLE="$(title_of Main)"
NAME_DIALOG_TITLE="$(title_of NewLibName)"
RENAME_DIALOG_TITLE="$(title_of RenameLibName)"
BOX_TITLE='^Molvane$'           # message boxes and questions
SETUP_TITLE='^Molvane Setup ?$' # the installer's wizard: "Molvane Setup" and, on every page, a blank
PROGRESS_TITLE='^Making library active$' # the progress window of a switch
# The caption as the window probe takes it, whole.
MAIN_CAPTION="$(layout_caption Main)"

visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
hidden() { ! visible "$1"; }
# Whether Molvane is done with what it was last asked: its main window enabled again (no box or
# progress window of its own holds it) and its thread back in its message loop, answering. The
# sign to wait for before checking that nothing more happened.
program_idle() { "$WINE" "$WINDOW_PROBE" idle "$MAIN_CAPTION" >/dev/null 2>&1; }
# The first visible window of a title, waiting up to SECONDS for it (empty when none came).
window_of() { # title seconds
  timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n1 || true
}

# A click at a point of a window's client area: without a window manager, Wine's window on the
# display is the client area itself. The pointer comes to rest first: Wine may take a press that
# arrives with the move for one at the old place.
click() { # window x y
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.2
  xdotool click 1
  sleep 0.3
}
# Clicks on the main window's controls, at their places in res/Main.layout.
click_control() { click "$1" $(layout_point Main "$2"); }  # window control: its middle
click_tick() { click "$1" $(layout_tick Main "$2"); }      # window check-box: its tick mark
click_slot() { click "$1" $(layout_row Main LibGroup "$2"); }
click_blank() { click "$1" $(layout_blank Main "${2:-96}"); }  # window [dpi]
# The library list's menu: a right-click on a slot (which selects it), then an item's letter.
menu_item() { # window slot letter
  xdotool mousemove --window "$1" $(layout_row Main LibGroup "$2")
  sleep 0.2
  xdotool click 3
  sleep 0.5
  xdotool key "$3"
  sleep 0.3
}
# pick_folder TITLE FOLDER: the system's folder picker of that title comes up; the folder's path
# typed into its name box and Enter choose it.
pick_folder() {
  check "the folder picker \"$1\" opens" eventually visible "^$1\$"
  shot "picker-${1// /-}"
  xdotool type --delay 50 "$2"
  xdotool key Return
  check "  Enter chooses the typed folder and closes it" eventually hidden "^$1\$"
}
# Answers the message box with a key. Without a window manager the keyboard goes to the window
# under the pointer, and a box of a copy just started is not given the focus: the pointer goes
# onto the box first, as a user's hand would.
answer_box() { # key
  local box
  box="$(xdotool search --onlyvisible --name "$BOX_TITLE" | tail -n1)"
  [ -z "$box" ] || xdotool mousemove --sync --window "$box" 20 20
  xdotool key "$1"
}
# Types a library's name into the name dialog, when it shows, and presses Enter.
name_dialog_enter() { # name
  local dialog
  dialog="$(window_of "$NAME_DIALOG_TITLE" 20)"
  [ -n "$dialog" ] || return 0
  click "$dialog" $(layout_point NewLibName Edit1)
  xdotool type --delay 50 "$1"
  xdotool key Return
}
window_size_is() { # window WxH
  local geometry
  geometry="$(xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p')"
  [ "$geometry" = "$2" ] || { echo "    the window is $geometry"; return 1; }
}
# window_state_is PATTERN: the window probe's line about the main window matches PATTERN.
window_state_is() {
  local state
  state="$("$WINE" "$WINDOW_PROBE" state "$MAIN_CAPTION" 2>&1 | tr -d '\r')"
  # shellcheck disable=SC2053
  [[ "$state" == $1 ]] || { echo "    the window: $state"; return 1; }
}
# A message box's text, as its static control holds it.
question_says() { "$WINE" "$WINDOW_PROBE" texts Molvane 2>/dev/null | tr -d '\r' | grep -qF "$1"; }

# ---------------------------------------------------------------- the installed program
PROGRAM_PID=""
# Starts the installed Molvane.exe from the run's folder, its output in RESULTS/<log>.
start_program() { # log
  (cd "$WORK" && exec "$WINE" "$PROGRAM_DIR/Molvane.exe" >>"$RESULTS/$1" 2>&1) &
  PROGRAM_PID=$!
}
running() { kill -0 "$PROGRAM_PID" 2>/dev/null; }
stopped() { ! running; }
# The main window of the program just started, once it shows (empty after 60 s without).
main_window() { window_of "$MAIN_TITLE" 60; }
# Starts the installed program (its output in RESULTS/<log>) and waits for its main window, into
# MAIN, then clicks its background as a user's first click would. When no window comes: a failed
# check (WHAT), a screenshot, and a non-zero answer, on which the group ends.
open_main() { # log [what]
  start_program "$1"
  MAIN="$(main_window)"
  if [ -z "$MAIN" ]; then
    shot "no-window-${1%.log}"
    check "${2:-the Molvane window appears}" false
    echo "    the program said:"
    sed 's/^/    | /' "$RESULTS/$1"
    forget_program
    return 1
  fi
  sleep 1
  click_blank "$MAIN"
}
# Ends a program whose window never came, so that the next group starts without it.
forget_program() {
  [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null
  PROGRAM_PID=""
}
# A click into the window's background, as a user's, then Alt+F4: the program must end.
close_main() { # window
  click_blank "$1"
  xdotool key alt+F4
  check "Alt+F4 on the main window ends the program" eventually stopped
  PROGRAM_PID=""
}

# ---------------------------------------------------------------- registry and files
DATABASE=("iTunes Library.itl" "iTunes Music Library.xml" "iTunes Library Extras.itdb"
  "iTunes Library Genius.itdb")
KEY='HKLM\Software\Zarnet\Molvane'
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Molvane'
INSTALL_DIR_WIN='C:\Program Files\Zarnet\Molvane'

reg_is() { [ "$(wine_reg_value "$KEY" "$1")" = "$2" ]; }
reg_set() { # name type data
  "$WINE" reg add "$KEY" /v "$1" /t "$2" /d "$3" /f >/dev/null 2>&1
}
arp_is() { [ "$(wine_reg_value "$UNINSTALL_KEY" "$1")" = "$2" ] || { echo "    $1: $(wine_reg_value "$UNINSTALL_KEY" "$1")"; return 1; }; }
key_missing() { ! "$WINE" reg query "$1" >/dev/null 2>&1; }
# A value of the uninstall entry read from an export of the key, which Wine writes in UTF-16:
# "wine reg query" shows a name beyond the console's code page as question marks.
arp_exported() { # name
  local file="$WORK/uninstall-entry.reg"
  rm -f "$file"
  "$WINE" reg export "$UNINSTALL_KEY" "$("$WINE" winepath -w "$file" | tr -d '\r')" /y >/dev/null 2>&1
  iconv -f UTF-16LE -t UTF-8 "$file" 2>/dev/null | tr -d '\r' |
    sed -n "s/^\"$1\"=\"\(.*\)\"\$/\1/p" | sed 's/\\\\/\\/g'
}
unix_path() { "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }

# Each file's text, for comparing folders.
contents_are() { # folder text-prefix names...
  local folder="$1" prefix="$2" f
  shift 2
  for f in "$@"; do
    cmp -s "$folder/$f" <(database_content "$f" "$prefix: $f") ||
      { echo "    $folder/$f: $(cat -v "$folder/$f" 2>&1)"; return 1; }
  done
}
# Files named for the four database files, each holding "<text-prefix>: <name>".
put_database() { # folder text-prefix [further names...]
  local folder="$1" prefix="$2" f
  shift 2
  mkdir -p "$folder"
  for f in "${DATABASE[@]}" "$@"; do database_file "$folder/$f" "$prefix: $f"; done
}
same_bytes() { # folder folder names...
  local a="$1" b="$2" f
  shift 2
  for f in "$@"; do cmp -s "$a/$f" "$b/$f" || { echo "    $b/$f differs from $a/$f"; return 1; }; done
}
no_database_in() { local f; for f in "${DATABASE[@]}"; do [ ! -e "$1/$f" ] || return 1; done; }
# Every file and folder below a folder with the hash of each file, to compare byte for byte.
tree_of() { (cd "$1" && find . -printf '%y %p\n' | sort && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }
# The user's record of the active library, as the program writes it.
record_text() { printf 'Molvane active library 1\nlibrary %s\nend\n' "$1"; }
record_names() { # libraries-folder library
  [ "$(cat "$1/.active-library" 2>/dev/null)" = "$(record_text "$2")" ]
}

# ---------------------------------------------------------------- Molvane Setup
# Runs Molvane Setup silently and answers whether it ended with the exit code given.
setup_exits_with() { # code arguments...
  local want="$1" got=0
  shift
  wine_install_molvane "$SETUP" "$@" || got=$?
  [ "$got" -eq "$want" ] || { echo "    Molvane Setup ended with $got, not $want"; return 1; }
}
# Nothing of Molvane anywhere: no program folder, shortcut, entry, settings, libraries.
nothing_installed() {
  local where
  for where in "$PROGRAM_DIR" "$(dirname "$PROGRAM_DIR")" "$SHORTCUT" "$LIBS"; do
    [ ! -e "$where" ] || { echo "    $where is there"; return 1; }
  done
  key_missing 'HKLM\Software\Zarnet' || { echo "    the key Software\Zarnet is there"; return 1; }
  key_missing "$UNINSTALL_KEY" || { echo "    the uninstall entry is there"; return 1; }
}
nothing_else_made() { # folder that must not exist
  [ ! -e "$1" ] || { echo "    $1 was made"; return 1; }
  nothing_installed
}
# The music folder that molvane-setup.exe decides, as scripts/run --windows --demo asks it.
music_folder_is() { # Linux path
  local got
  got="$(unix_path "$("$WINE" "$RELEASE_DIR/molvane-setup.exe" music-folder | tr -d '\r')")"
  [ "$got" = "$1" ] || { echo "    molvane-setup.exe music-folder: $got"; return 1; }
}
# Runs the uninstaller the way Add/Remove Programs does. It runs a copy of itself and returns at
# once, as NSIS uninstallers do; the copy removes the program folder last.
run_uninstaller() { # windows-path
  (cd "$WORK" && "$WINE" "$1" /S >/dev/null 2>&1) || true
}

# ---------------------------------------------------------------- the prefix and its places
# Where the prefix keeps what the checks look at, as Linux paths; called once the prefix is made.
ui_prefix_paths() {
  MUSIC="$(wine_music_folder)"
  ITUNES="$MUSIC/iTunes"
  LIBS="$MUSIC/Molvane"
  PROGRAM_DIR="$(wine_program_folder)"
  SHORTCUT="$(unix_path 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Molvane.lnk')"
  # The profile as Windows names it from "HOMEDRIVE" and "HOMEPATH", and where Wine puts the
  # prefix user's Music folder (FOLDERID_Music) in it.
  HOME_WIN="$(wine_reg_value 'HKCU\Volatile Environment' HOMEDRIVE | cut -d' ' -f2-)$(
    wine_reg_value 'HKCU\Volatile Environment' HOMEPATH | cut -d' ' -f2-)"
  PROFILE="$(unix_path "$HOME_WIN")"
  KNOWN="$PROFILE/Music"
  # iTunes' preferences, and the package data of the apps from the Microsoft Store.
  PREFS_DIR="$PROFILE/AppData/Roaming/Apple Computer/iTunes"
  PACKAGES="$PROFILE/AppData/Local/Packages"
}

# The prefix's server runs until the end: Wine keeps a key's security only in its server, not in
# the registry's files.
keep_server() { wine_keep_server; }

# ---------------------------------------------------------------- states the groups start from
# Each group of checks starts from a state of the prefix, which `given` brings about: when the
# groups run in order each leaves the next one's, and a group run alone has it made from a
# fresh prefix, directly, without the checks of the groups before it. The states:
#   fresh      nothing of Molvane, no music folder (the prefix as wineboot made it)
#   installed  the iTunes folder in My Documents\My Music holds "everyday" files; Molvane
#              installed silently and never started
#   used       as Molvane leaves "installed" after the group "installed_program": "Lib 1" seeded, "Party"
#              added and active, the second option ticked
#   uninstalled  "used" after the silent uninstall: the music folder stays
#   known      the only iTunes folder is in the Music folder Windows names; Molvane installed
#              there, "Lib 1" seeded from it and "Party" added and active
#   emptied    "known" after the group "empty_library": "Fresh" holds what iTunes made, Lib 1
#              is active again
#   itunes     "known" with Lib 1 and Party only, Party active, and the stand-in iTunes installed
STATE=fresh

# given STATE...: the prefix is in one of these states, made (the first) when it is in none.
given() {
  local s
  for s in "$@"; do [ "$STATE" = "$s" ] && return 0; done
  echo "   (making the state \"$1\")"
  "state_$1"
  STATE="$1"
}

# A new prefix in place of the one used (a copy of MOLVANE_WINE_TEMPLATE, or booted afresh).
state_fresh() {
  [ "$STATE" = fresh ] && return 0
  forget_program
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX" "$XDG_DATA_HOME"
  wine_new_prefix || { echo "FAILED: Wine cannot make a new prefix" >&2; exit 1; }
  wine_unlink_user_folders
  keep_server
  STATE=fresh
}

state_installed() {
  given fresh
  put_database "$ITUNES" everyday "Cover Art.jpg"
  setup_exits_with 0 || { echo "FAILED: Molvane Setup could not install" >&2; exit 1; }
}

state_used() {
  given installed
  put_database "$LIBS/Lib 1" everyday "Cover Art.jpg"
  put_database "$LIBS/Party" party Playlist.m3u
  put_database "$ITUNES" party
  record_text Party >"$LIBS/.active-library"
  reg_set "Library Name" REG_SZ Party
  reg_set "First Use" REG_DWORD 1
  reg_set "Copy Content" REG_DWORD 1
}

state_known() {
  given fresh
  rm -rf "$MUSIC"
  put_database "$KNOWN/iTunes" known
  setup_exits_with 0 || { echo "FAILED: Molvane Setup could not install" >&2; exit 1; }
  put_database "$KNOWN/Molvane/Lib 1" known
  put_database "$KNOWN/Molvane/Party" party
  put_database "$KNOWN/iTunes" party
  record_text Party >"$KNOWN/Molvane/.active-library"
  reg_set "Library Name" REG_SZ Party
  reg_set "First Use" REG_DWORD 1
}

state_emptied() {
  given known
  put_database "$KNOWN/Molvane/Fresh" "made by iTunes"
  put_database "$KNOWN/iTunes" known
  record_text "Lib 1" >"$KNOWN/Molvane/.active-library"
  reg_set "Library Name" REG_SZ "Lib 1"
}
