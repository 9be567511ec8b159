#!/usr/bin/env bash
# build_package.sh SOURCE_DIR OUT_DIR: builds the Debian package the way
# scripts/package does (OUT_DIR/plimwick.deb) and unpacks it into a
# throwaway root (OUT_DIR/root) as dpkg lays it out, for the tests that start
# the installed game from there.
set -euo pipefail
src=$1
out=$2
"$src/scripts/package" "$out"
rm -rf "$out/root"
mkdir -p "$out/root"
dpkg-deb -x "$out/plimwick.deb" "$out/root"
echo "unpacked into $out/root"
