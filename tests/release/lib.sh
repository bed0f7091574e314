# Checks shared by the release's tests (tests/release/run, signing, reproducible).

source "$ROOT/tests/support/check.sh"

# The project's version, as CMakeLists.txt writes it: the one every other must tell.
project_version() {
  sed -n 's/^project(Molvane VERSION \([0-9.]*\) .*/\1/p' "$ROOT/CMakeLists.txt"
}

# The version block of a Windows program, as windres reads it back: the numeric file version and
# the "FileVersion" text.
pe_version_is() { # file version
  local rc numbers
  rc="$(x86_64-w64-mingw32-windres -i "$1" -O rc 2>/dev/null)"
  numbers="$(sed -n 's/^ *FILEVERSION \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1.\2.\3.\4/p' <<<"$rc")"
  [ "$numbers" = "$2" ] && grep -q "VALUE \"FileVersion\", \"$2\"" <<<"$rc" ||
    { echo "    $(basename "$1"): file version ${numbers:-none}"; return 1; }
}

# The PE header's DLL characteristics hold each flag named.
pe_flags_are() { # file flag...
  local file="$1" header flag
  shift
  header="$(x86_64-w64-mingw32-objdump -p "$file" | sed -n '/^DllCharacteristics/,/^[A-Z]/p')"
  for flag in "$@"; do
    grep -qw "$flag" <<<"$header" ||
      { echo "    $(basename "$file") lacks $flag"; return 1; }
  done
}

# The program keeps the relocations that ASLR needs to move it (without them DYNAMIC_BASE is an
# empty promise).
pe_relocatable() { # file
  local header
  header="$(x86_64-w64-mingw32-objdump -p "$1")"
  ! grep -q "relocations stripped" <<<"$header" ||
    { echo "    $(basename "$1") has no relocations"; return 1; }
}

# A position-independent executable with read-only relocations, all bound at start.
elf_hardened() { # file
  local dynamic
  dynamic="$(readelf -dW "$1")"
  local header segments
  header="$(readelf -hW "$1")"
  segments="$(readelf -lW "$1")"
  grep -q 'Type: *DYN' <<<"$header" || { echo "    not position-independent"; return 1; }
  grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || { echo "    not a PIE"; return 1; }
  grep -q GNU_RELRO <<<"$segments" || { echo "    no RELRO segment"; return 1; }
  grep -Eq 'BIND_NOW|FLAGS.* NOW' <<<"$dynamic" || { echo "    symbols bound lazily"; return 1; }
}

# Built with the stack protector.
# (The symbols are read whole first: grep -q ending the pipe early would fail it.)
elf_stack_protected() { # file
  local symbols
  symbols="$(readelf --dyn-syms -W "$1")"
  grep -q '__stack_chk_fail' <<<"$symbols" || { echo "    no stack protector"; return 1; }
}

# Built with _FORTIFY_SOURCE: it calls the checked forms of the C library's buffer functions.
elf_fortified() { # file
  local symbols
  symbols="$(readelf --dyn-syms -W "$1")"
  grep -Eq ' __[a-z_]+_chk(@|$)' <<<"$symbols" || { echo "    no checked buffer calls"; return 1; }
}
