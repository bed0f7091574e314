# Builds everything a release holds from a folder of sources, as scripts/release and the
# reproducibility test (tests/release/reproducible) both do. Sourced; SOURCE_DATE_EPOCH must be
# set (the commit's time), and MOLVANE_SIGN_PKCS12 for a signed build.

# What building the release needs, on top of the build's own packages.
RELEASE_BUILD_PACKAGES=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 nsis fp-utils)

# release_build SOURCES OUT [HELP-FILE]: the Debian package in OUT/linux, Molvane.exe,
# molvane-setup.exe and Molvane Setup in OUT/windows. Release builds, without the tests. Given a
# help file, both ship it instead of compiling their own (chmcmd's output differs from run to
# run, so the comparison of two builds gives the second the first one's).
release_build() {
  local src="$1" out="$2" sign=() help=()
  [ -n "${SOURCE_DATE_EPOCH:-}" ] || { echo "release_build: SOURCE_DATE_EPOCH is not set" >&2; return 1; }
  [ -n "${MOLVANE_SIGN_PKCS12:-}" ] && sign=(-DMOLVANE_SIGN_COMMAND="$src/scripts/sign-windows")
  [ -n "${3:-}" ] && help=(-DMOLVANE_HELP_FILE="$3")
  cmake -S "$src" -B "$out/linux" -DCMAKE_BUILD_TYPE=Release -DMOLVANE_TESTS=OFF "${help[@]}" \
    >"$out/linux.log" 2>&1 &&
    cmake --build "$out/linux" -j"$(nproc)" --target package >>"$out/linux.log" 2>&1 ||
    { tail -n 30 "$out/linux.log" >&2; echo "FAILED: the Linux build in $out/linux" >&2; return 1; }
  # The installer ships the help file the package holds.
  help=(-DMOLVANE_HELP_FILE="${3:-$out/linux/Molvane Help.chm}")
  cmake -S "$src" -B "$out/windows" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DMOLVANE_WITH_QT=OFF -DMOLVANE_TESTS=OFF "${sign[@]}" "${help[@]}" \
    >"$out/windows.log" 2>&1 &&
    cmake --build "$out/windows" -j"$(nproc)" --target installer >>"$out/windows.log" 2>&1 ||
    { tail -n 30 "$out/windows.log" >&2; echo "FAILED: the Windows build in $out/windows" >&2; return 1; }
}

# The files of a release build that must be the same from every build of the same commit.
release_files() { # out
  local out="$1"
  ls "$out"/linux/molvane_*_amd64.deb "$out/linux/molvane" "$out/windows/Molvane.exe" \
    "$out/windows/molvane-setup.exe" "$out"/windows/Molvane-*-Setup.exe
}

# Compares two release builds file by file; names each file that differs and answers non-zero
# when any does.
release_builds_same() { # out-a out-b
  local a="$1" b="$2" file other status=0
  while read -r file; do
    other="$b/${file#"$a"/}"
    if cmp -s "$file" "$other"; then
      echo "  same  ${file#"$a"/} ($(stat -c %s "$file") bytes)"
    else
      echo "  DIFFERENT  ${file#"$a"/}: $(cmp -l "$file" "$other" 2>/dev/null | wc -l) bytes differ"
      status=1
    fi
  done < <(release_files "$a")
  return $status
}

# The sources of a commit, unpacked into a folder, as the source archive holds them.
release_sources() { # commit folder
  mkdir -p "$2"
  git -C "$ROOT" archive --format=tar "$1" | tar -x -C "$2"
}
