# Shared by scripts/play and scripts/test: Debian packages and the build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

# Installs whatever of the given Debian packages is missing. As root it uses
# apt-get; otherwise it prints the one command to run and stops.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Plimwick needs these Debian packages. Install them with:"
    echo "  sudo apt-get install ${missing[*]}"
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The conventional Release tree with Debian's default compiler (g++), shared
# by the g++ build stage and the soak (scripts/test.d).
GCC_BUILD="$ROOT/build/gcc"
configure_gcc_tree() {
  if [ ! -f "$GCC_BUILD/CMakeCache.txt" ]; then
    CC=gcc CXX=g++ cmake -S "$ROOT" -B "$GCC_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
}

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libglfw3-dev libgl-dev libgl1-mesa-dri libopenal-dev libopenal1
                libstb-dev fonts-dejavu-core)
TEST_PACKAGES=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils
               libx11-dev imagemagick sox libsox-fmt-base vorbis-tools python3)
# The asset generator encodes the tunes with libvorbisenc and compresses PNGs with zlib.
BUILD_PACKAGES+=(libvorbis-dev zlib1g-dev)
# GLFW's native-access header, which the input tests use to reach the X11
# window, includes the XRandR extension's header.
TEST_PACKAGES+=(libxrandr-dev)
# Packaging: the installed desktop entry, AppStream metadata and the .deb are
# checked with Debian's own tools.
TEST_PACKAGES+=(desktop-file-utils appstream dpkg-dev lintian file)

# The score server: HTTP, its embedded store and its shared store. Its tests
# start a throwaway PostgreSQL and look at its page in headless Chromium; its
# benchmark loads it with wrk.
BUILD_PACKAGES+=(libcpp-httplib-dev libsqlite3-dev libpq-dev)
TEST_PACKAGES+=(postgresql chromium wrk iproute2)
# Its operations tests take backups with the sqlite3 shell and front it with
# a real nginx.
TEST_PACKAGES+=(sqlite3 nginx-light)
# The graphics benchmark measures the sprite path beside SDL2's renderer.
TEST_PACKAGES+=(libsdl2-dev)
# The browser build (scripts/web) and its tests: Debian's emscripten with the
# JavaScript parser its optimizer loads and the WebAssembly optimizer, and
# headless Chromium driven over the DevTools protocol.
WEB_PACKAGES=(emscripten node-acorn binaryen nodejs chromium python3-websocket)
TEST_PACKAGES+=("${WEB_PACKAGES[@]}")
