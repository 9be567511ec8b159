#!/usr/bin/env bash
# The WebAssembly plimwick-sim under node prints exactly the bytes of the
# native one, for a table of seeds, difficulties and both bots: the rules'
# arithmetic comes out the same on both targets.
#   sim_bytes.sh NATIVE_SIM WASM_SIM_JS DATA_DIR OUT_DIR
set -euo pipefail
native="$1" wasm="$2" data="$3" out="$4"
if [ ! -f "$wasm" ]; then
  echo "no WebAssembly build at $wasm (scripts/web makes it)"
  exit 77
fi
mkdir -p "$out"
# seed difficulty levels bot
cases=(
  "1 1 12 --plain"
  "2 2 12 --plain"
  "3 3 12 --plain"
  "513 2 20 --plain"
  "-77 3 8 --plain"
  "1000003 1 8 --plain"
  "9 2 2 --look"
  "40 3 2 --look"
)
failed=0
for c in "${cases[@]}"; do
  read -r seed diff levels bot <<<"$c"
  args=(--seed "$seed" --difficulty "$diff" --levels "$levels" --data "$data")
  [ "$bot" = "--plain" ] && args+=(--plain)
  name="seed${seed}_d${diff}_${bot#--}"
  timeout 300 "$native" "${args[@]}" >"$out/$name.native"
  timeout 300 node --no-experimental-fetch "$wasm" "${args[@]}" >"$out/$name.wasm"
  lines=$(wc -l <"$out/$name.native")
  if [ "$lines" -lt 1 ]; then
    echo "FAIL $name: the native run printed nothing"
    failed=1
  elif cmp -s "$out/$name.native" "$out/$name.wasm"; then
    echo "same  $name ($lines lines, $(wc -c <"$out/$name.native") bytes)"
  else
    echo "FAIL $name: the outputs differ"
    diff "$out/$name.native" "$out/$name.wasm" | head -5
    failed=1
  fi
done
exit "$failed"
