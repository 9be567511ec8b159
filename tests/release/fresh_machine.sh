#!/usr/bin/env bash
# fresh_machine.sh BUILD_TREE, run from the project's root: the shared check
# that every header the build includes comes from a package the scripts
# install or a fresh machine has. Skipped (77) when the check is not beside
# the checkout, or when it has no list of the fresh machine's packages.
tool=../shared/tools/fresh-machine-check
if [ ! -f "$tool" ]; then
  echo "fresh machine check skipped: $tool is not beside the checkout"
  exit 77
fi
out=$(bash "$tool" "$1" 2>&1)
status=$?
echo "$out"
if [ "$status" -eq 0 ] && grep -q "skipped" <<<"$out"; then exit 77; fi
exit "$status"
