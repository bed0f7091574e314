# Wine helpers for the Windows program, sourced by scripts/test, test-windows, test-windows-ui
# and run-windows.
# Callers set WINEPREFIX (a folder of their own) before wine_boot.

# The Wine loader and its server, wherever Debian put them. Found again before a prefix is made:
# scripts/test sources this file before it installs Wine.
wine_locate() {
  WINE="$(command -v wine64 || true)"
  [ -n "$WINE" ] || WINE=/usr/lib/wine/wine64
  WINESERVER="$(dirname "$WINE")/wineserver"
  [ -x "$WINESERVER" ] || WINESERVER="$(command -v wineserver || echo "$WINESERVER")"
}
wine_locate
export WINEARCH=win64
# No Mono or Gecko: nothing here needs them, and asking for them only slows the prefix down.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Makes the prefix; fails with Wine's own words when Wine cannot start.
wine_boot() {
  if [ ! -x "$WINE" ]; then
    echo "Wine is not installed ($WINE is missing)." >&2
    return 1
  fi
  if ! timeout 300 "$WINE" wineboot -i >"$WINEPREFIX.boot.log" 2>&1; then
    echo "Wine cannot start on this machine; wineboot said:" >&2
    cat "$WINEPREFIX.boot.log" >&2
    rm -f "$WINEPREFIX.boot.log"
    return 1
  fi
  rm -f "$WINEPREFIX.boot.log"
}

# The folder for a prefix and the tests' temporary files: a RAM file system when one has room
# (a prefix takes about 700 MB, and the tests' files more): Wine's file calls are slow on a busy
# disk, more than doubling a run. Nothing the tests look at depends on the disk underneath.
wine_scratch_parent() {
  if [ -d /dev/shm ] && [ -w /dev/shm ] &&
    [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt $((2 * 1024 * 1024)) ]; then
    echo /dev/shm
  else
    echo "${TMPDIR:-/tmp}"
  fi
}

# Makes the prefix WINEPREFIX: a copy of the prefix MOLVANE_WINE_TEMPLATE names when it is set
# (scripts/test boots one for every suite: a copy takes a few seconds, wineboot ten or more),
# else with wineboot.
wine_new_prefix() {
  if [ -n "${MOLVANE_WINE_TEMPLATE:-}" ] && [ -f "$MOLVANE_WINE_TEMPLATE/system.reg" ]; then
    rm -rf "$WINEPREFIX"
    cp -a "$MOLVANE_WINE_TEMPLATE" "$WINEPREFIX" && return 0
  fi
  wine_boot
}

# Boots a prefix to copy (MOLVANE_WINE_TEMPLATE) and waits for its server to end, so that its
# registry is written out whole.
wine_make_template() { # folder
  wine_locate
  WINEPREFIX="$1" wine_boot || return 1
  WINEPREFIX="$1" "$WINESERVER" -w
}

# Replaces the prefix's server, if one runs, by one that runs until it is killed ("$WINESERVER"
# -k), rather than one started for each program and gone a few seconds after the last.
wine_keep_server() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  # Its output goes nowhere: a server holding a pipe open would keep its reader waiting.
  "$WINESERVER" -p </dev/null >/dev/null 2>&1
}

# The density Wine gives every screen, in dots per inch (96 is 100 %, 144 is 150 %). Programs
# started afterwards take it; the prefix and its server stay as they are.
wine_set_dpi() {
  "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# Wine links the prefix user's Documents, Music and the like to the user's own folders when
# those exist: tests make them folders of the prefix's own, so that nothing they do reaches the
# user's files.
wine_unlink_user_folders() {
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
  done
}

# One value of a key, as "wine reg query" shows it: "TYPE DATA".
wine_reg_value() {
  "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *\(REG_[A-Z_]*\) *\(.*\)\$/\1 \2/p"
}

# The user's music folder in the prefix, as the program builds it from "HOMEDRIVE" and
# "HOMEPATH", turned into a Linux path.
wine_music_folder() {
  local drive path
  drive="$(wine_reg_value 'HKCU\Volatile Environment' HOMEDRIVE | cut -d' ' -f2-)"
  path="$(wine_reg_value 'HKCU\Volatile Environment' HOMEPATH | cut -d' ' -f2-)"
  "$WINE" winepath -u "$drive$path\\My Documents\\My Music" 2>/dev/null | tr -d '\r'
}

# Molvane Setup as the cross build makes it (cmake --build <dir> --target installer): the newest,
# should an older version's be left beside it.
wine_setup_file() { # build-dir
  ls -t "$1"/Molvane-*-Setup.exe 2>/dev/null | head -n1
}

# Where Molvane Setup puts the program by default, as a Linux path.
wine_program_folder() {
  "$WINE" winepath -u 'C:\Program Files\Zarnet\Molvane' 2>/dev/null | tr -d '\r'
}

# Installs Molvane with Molvane Setup, silently, as a Windows user would: the program in Program
# Files, the settings key and its rights, the first library. Further arguments go to the
# installer (such as /D=<folder>, which must come last). Answers the installer's exit code.
wine_install_molvane() { # setup-file [arguments]
  local setup="$1"
  shift
  "$WINE" "$setup" /S "$@" >/dev/null 2>&1
}

# Fails, naming them, when a test program under Wine lists parameterised tests without readable
# names (tests/ReadableTestNames.cmake).
readable_test_names() {
  local listing
  listing="$(mktemp)"
  "$WINE" "$1" --gtest_list_tests >"$listing" 2>/dev/null &&
    cmake -D LISTING="$listing" -P "$ROOT/tests/ReadableTestNames.cmake"
  local status=$?
  rm -f "$listing"
  [ $status -eq 0 ] || echo "FAILED: $(basename "$1") names parameterised tests unreadably"
  return $status
}
