#!/usr/bin/env bash
# build_package.sh SOURCE_DIR OUT_DIR: builds the Debian package from a
# Release tree of its own (OUT_DIR/tree, installed under /usr) and unpacks it
# into a throwaway root (OUT_DIR/root) the way dpkg lays it out, for the
# tests that start the installed game from there.
set -euo pipefail
src=$1
out=$2
mkdir -p "$out"
tree=$out/tree
root=$out/root
# The compilers and flags of the tree running the tests are not the package's.
env -u CC -u CXX -u CFLAGS -u CXXFLAGS -u LDFLAGS \
  cmake -S "$src" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLIM_TESTS=OFF -DPLIM_BENCH=OFF \
  -DPLIM_FUZZ=OFF -DPLIM_SANITIZE=OFF -DCMAKE_INSTALL_PREFIX=/usr >"$out/configure.log" 2>&1 ||
  { cat "$out/configure.log"; exit 1; }
rm -f "$tree"/plimwick_*.deb
if ! cmake --build "$tree" --target package -j "$(nproc)" >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  exit 1
fi
debs=("$tree"/plimwick_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single package in $tree"; exit 1; }
cp "${debs[0]}" "$out/plimwick.deb"
rm -rf "$root"
mkdir -p "$root"
dpkg-deb -x "$out/plimwick.deb" "$root"
echo "built $(basename "${debs[0]}") and unpacked it into $root"
