# Sourced by the shell suites and the demo homes: the stand-in library files they write are
# whole ones, as iTunes writes them, so that Molvane takes them as sound libraries.

# library_file TEXT [VERSION]: on stdout, an "iTunes Library.itl" saved by iTunes VERSION
# (12.13.2.3 unless given): its 144-byte header, then TEXT and a newline where iTunes' own data
# would be. library_text FILE gives back the TEXT.
library_file() (
  export LC_ALL=C
  local text="$1"$'\n' version="${2:-12.13.2.3}"
  local header=144
  local total=$((header + ${#text}))
  be32() {
    printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) \
      $(($1 >> 8 & 255)) $(($1 & 255)))"
  }
  printf 'hdfm'
  be32 "$header"
  be32 "$total"
  be32 $((0x000C0003))
  printf "$(printf '\\%03o' ${#version})"
  printf '%s' "$version"
  head -c $((header - 17 - ${#version})) /dev/zero
  printf '%s' "$text"
)
library_text() { tail -c +145 "$1" | head -n1; }

# database_content NAME TEXT: on stdout, what database_file writes into a file of that name.
database_content() {
  if [ "$1" = "iTunes Library.itl" ]; then library_file "$2"; else printf '%s\n' "$2"; fi
}

# database_file FILE TEXT: one of the four database files holding TEXT, the library file as a
# whole one (library_file), the others as one line of text.
database_file() {
  mkdir -p "$(dirname "$1")"
  database_content "$(basename "$1")" "$2" >"$1"
}
