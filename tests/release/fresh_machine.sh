#!/usr/bin/env bash
# fresh_machine.sh BUILD_TREE, run from the project's root: the shared check
# that every header the build includes comes from a package the scripts
# install or a fresh machine has. Skipped (77) when the check is not beside
# the checkout. Where the list of the fresh machine's packages is not beside
# the checkout either (a CI clone), the check runs against an empty list
# instead, which is stricter: every header must then come from a package the
# scripts ask for or one of its dependencies.
tool=../shared/tools/fresh-machine-check
if [ ! -f "$tool" ]; then
  echo "fresh machine check skipped: $tool is not beside the checkout"
  exit 77
fi
if [ -f ../.library/env/packages/installed-cpp.txt ]; then
  exec bash "$tool" "$1"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/image.txt"
sed "s|^image=.*|image=$work/image.txt|" "$tool" >"$work/check"
echo "no list of the fresh machine's packages here: every header must come from what the scripts install"
bash "$work/check" "$1"
