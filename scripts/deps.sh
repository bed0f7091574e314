# Installs the Debian packages named, when any of them is missing. Sourced by the scripts.
need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || true
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What building and testing need (libxdamage-dev: the benchmarks, which every build builds).
BUILD_PACKAGES=(build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev libgtest-dev
  googletest libbenchmark-dev libxdamage-dev fp-utils fonts-dejavu-core fonts-dejavu-extra
  fonts-liberation2)
# What showing and driving a real window needs.
DISPLAY_PACKAGES=(xvfb xauth xdotool x11-utils imagemagick)
# What reading the program as a screen reader does needs: the accessibility bus, its Python
# reader, and a session bus to carry it.
SCREEN_READER_PACKAGES=(at-spi2-core python3-pyatspi dbus-x11)

# What the cross build and Wine need (the posix-threads compilers: GoogleTest uses std::thread).
WINDOWS_PACKAGES=(cmake make googletest gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 wine64 nsis fp-utils)
# What the end-to-end suite needs besides the display: a window manager, OCR to read a message
# box's text, the menu entry's validator, and what a screen reader reads the program through.
E2E_PACKAGES=(openbox tesseract-ocr desktop-file-utils "${SCREEN_READER_PACKAGES[@]}")
# What the fuzz harnesses need: clang and its libFuzzer and sanitizers.
FUZZ_PACKAGES=(build-essential cmake clang libclang-rt-14-dev)

# The cross build's targets that the Windows suites run: scripts/test-windows the first two (and
# molvane_version, which they bring), scripts/test-windows-ui the others.
WINDOWS_TEST_TARGETS=(molvane_unit_tests molvane_win_tests)
WINDOWS_UI_TARGETS=(molvane_win_ui_tests molvane_setup_probe molvane_window_probe
  molvane_accessibility_probe molvane_fake_itunes molvane_file_holder installer)

# build_program DIR [TARGET...]: configures and builds DIR (all targets when none are named).
# The benchmarks are among them, built and not run, so that a change of an interface they use
# cannot leave them behind.
build_program() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLVANE_BENCH=ON >/dev/null
  if [ $# -gt 0 ]; then
    local targets=()
    for t in "$@"; do targets+=(--target "$t"); done
    cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
  else
    cmake --build "$dir" -j"$(nproc)"
  fi
}

# windows_build DIR [TARGET...]: configures DIR as the windows-cross preset says (a release
# build: the tests and Molvane Setup share its one compile of the Qt-free layers) and builds the
# targets, or all of them when none are named. (Targets named together are built one after the
# other, each on every core: "all" keeps every core busy from start to end.) "All" holds the
# Windows benchmark's baseline, built and not run, as the Linux build holds its benchmarks.
windows_build() {
  local dir="$1"; shift
  (cd "$ROOT" && cmake --preset windows-cross -B "$dir" -DMOLVANE_BENCH=ON >/dev/null) || return 1
  if [ $# -gt 0 ]; then
    cmake --build "$dir" -j"$(nproc)" --target "$@"
  else
    cmake --build "$dir" -j"$(nproc)"
  fi
}

# The folder of the Windows programs that Molvane Setup ships, in a cross build folder: the folder
# itself in a release (MinSizeRel) build, else the release build of their own inside it.
windows_release_dir() {
  if grep -qx 'CMAKE_BUILD_TYPE:[A-Z]*=MinSizeRel' "$1/CMakeCache.txt" 2>/dev/null; then
    echo "$1"
  else
    echo "$1/release"
  fi
}

# Starts Xvfb on a free display and exports DISPLAY; the caller kills $XVFB_PID. Xvfb picks the
# display itself (-displayfd), so test runs started side by side never share one.
start_xvfb() {
  local out
  out="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    if grep -q '^[0-9][0-9]*$' "$out" 2>/dev/null; then
      export DISPLAY=":$(head -n1 "$out")"
      rm -f "$out"
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$out"
  kill "$XVFB_PID" 2>/dev/null
  echo "Could not start a virtual display (Xvfb)." >&2
  return 1
}

# What making and checking a release needs: lintian for the package, binutils to read the
# programs' headers, osslsigncode (Debian's) and openssl to sign and check signatures.
RELEASE_CHECK_PACKAGES=(lintian binutils binutils-mingw-w64-x86-64 osslsigncode openssl)
