# Checks shared by the release's tests (tests/release/run, signing, reproducible).

passed=0
failed=0
check() {
  local what="$1"
  shift
  if "$@"; then
    echo "  ok    $what"
    passed=$((passed + 1))
  else
    echo "  FAIL  $what"
    failed=$((failed + 1))
  fi
}

# The project's version, as CMakeLists.txt writes it: the one every other must tell.
project_version() {
  sed -n 's/^project(Molvane VERSION \([0-9.]*\) .*/\1/p' "$ROOT/CMakeLists.txt"
}

# The version block of a Windows program, as windres reads it back: the numeric file version and
# the "FileVersion" text.
pe_version_is() { # file version
  local rc numbers
  rc="$(x86_64-w64-mingw32-windres -i "$1" -O rc 2>/dev/null)"
  numbers="$(echo "$rc" | sed -n 's/^ *FILEVERSION \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1.\2.\3.\4/p')"
  [ "$numbers" = "$2" ] && echo "$rc" | grep -q "VALUE \"FileVersion\", \"$2\"" ||
    { echo "    $(basename "$1"): file version ${numbers:-none}"; return 1; }
}

# The PE header's DLL characteristics hold each flag named.
pe_flags_are() { # file flag...
  local file="$1" header flag
  shift
  header="$(x86_64-w64-mingw32-objdump -p "$file")"
  for flag in "$@"; do
    echo "$header" | sed -n '/^DllCharacteristics/,/^[A-Z]/p' | grep -qw "$flag" ||
      { echo "    $(basename "$file") lacks $flag"; return 1; }
  done
}

# The program keeps the relocations that ASLR needs to move it (without them DYNAMIC_BASE is an
# empty promise).
pe_relocatable() { # file
  ! x86_64-w64-mingw32-objdump -p "$1" | grep -q "relocations stripped" ||
    { echo "    $(basename "$1") has no relocations"; return 1; }
}

# A position-independent executable with read-only relocations, all bound at start.
elf_hardened() { # file
  local dynamic
  dynamic="$(readelf -dW "$1")"
  readelf -hW "$1" | grep -q 'Type: *DYN' || { echo "    not position-independent"; return 1; }
  echo "$dynamic" | grep -q 'FLAGS_1.*PIE' || { echo "    not a PIE"; return 1; }
  readelf -lW "$1" | grep -q GNU_RELRO || { echo "    no RELRO segment"; return 1; }
  echo "$dynamic" | grep -Eq 'BIND_NOW|FLAGS.* NOW' || { echo "    symbols bound lazily"; return 1; }
}

# Built with the stack protector and with the checked forms of the C library's buffer calls.
elf_protected() { # file
  local symbols
  symbols="$(readelf --dyn-syms -W "$1")"
  echo "$symbols" | grep -q '__stack_chk_fail' || { echo "    no stack protector"; return 1; }
  echo "$symbols" | grep -Eq ' __[a-z_]+_chk(@|$)' || { echo "    no checked buffer calls"; return 1; }
}
