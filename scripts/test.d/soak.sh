# Sourced by scripts/test: the long soak. plimwick-sim's bot, without its
# look-ahead (--plain: the game is what is soaked, not the bot), plays 1000
# levels on each difficulty, the three side by side, in the g++ Release tree
# of the build stage (build/gcc, whose build includes plimwick-sim: under ASan
# the same run would take far longer than a test run may). Each run is bounded in time, not in levels, so
# a slower bot only plays fewer of them; a run cut short by the bound says
# how many it played and is judged on those. The stage fails on a crash, a
# non-zero exit, anything on standard error, a level that ends in no known
# way (or not at all: "stuck"), fewer levels than asked without the bound
# being reached, too few levels to judge, or resident memory that grows
# after the warm-up. The ASan leak check of the same program stays in CTest
# (test_e2e_soak).
#
# PLIM_SOAK_SECONDS sets the bound per run (default 240 s: on an idle
# two-core machine the three runs finish their 1000 levels in about 3.5
# minutes; on a busy one the bound keeps the stage within four).
configure_gcc_tree
SOAK_BUILD="$GCC_BUILD"
cmake --build "$SOAK_BUILD" -j "$JOBS" --target plimwick-sim
(
  levels=1000
  bound="${PLIM_SOAK_SECONDS:-240}"
  # The first levels load everything the program keeps for the whole run;
  # after them the resident size may drift by allocator slack only, far less
  # than a level's worth of data left behind on every level.
  warm_up=20
  fewest=$((warm_up + 20))
  allowed_growth_kb=1024
  out="$SOAK_BUILD/soak-run"
  rm -rf "$out"
  mkdir -p "$out"

  for d in 1 2 3; do
    (
      SECONDS=0
      status=0
      timeout -k 10 "$bound" "$SOAK_BUILD/plimwick-sim" --difficulty "$d" --levels "$levels" --seed 7 --rss --plain \
        >"$out/levels-$d.txt" 2>"$out/stderr-$d.txt" || status=$?
      echo "$status $SECONDS" >"$out/status-$d.txt"
    ) &
  done
  wait

  failed=0
  names=("" Easy Normal Hard)
  for d in 1 2 3; do
    read -r status seconds <"$out/status-$d.txt"
    name="soak ${names[d]}"
    played=$(wc -l <"$out/levels-$d.txt")
    if [ "$status" -eq 124 ]; then
      echo "$name: the ${bound} s bound cut the run short after $played of $levels levels"
    elif [ "$status" -ne 0 ]; then
      echo "$name: plimwick-sim ended with status $status after $played levels (${seconds} s)"
      failed=1
    elif [ "$played" -ne "$levels" ]; then
      echo "$name: plimwick-sim stopped after $played of $levels levels"
      failed=1
    fi
    if [ -s "$out/stderr-$d.txt" ]; then
      echo "$name: plimwick-sim wrote to standard error:"
      head -n 20 "$out/stderr-$d.txt"
      failed=1
    fi
    if [ "$played" -lt "$fewest" ]; then
      echo "$name: only $played levels in ${seconds} s, too few to judge its memory (at least $fewest)"
      failed=1
      continue
    fi
    # One line per level, each ending in a known way; the resident size
    # after the warm-up against the highest one seen from then on.
    if ! awk -v name="$name" -v warm="$warm_up" -v allowed="$allowed_growth_kb" -v secs="$seconds" '
      !/^level [0-9]+ layout [0-9]+ theme [1-4] updates [0-9]+ tiles [0-9]+ score [0-9]+ lives -?[0-9]+ end (complete|0|2|4) rss_kb [0-9]+$/ {
        printf "%s: unexpected line %d: %s\n", name, NR, $0; bad = 1; next
      }
      {
        ends[$16]++
        if (NR == warm) settled = $18
        if (NR > warm && $18 > highest) highest = $18
        last = $18
      }
      END {
        if (bad) exit 1
        printf "%s: %d levels in %d s (complete %d, out of lives %d, out of time %d); resident %d kB after %d levels, highest after %d kB, last %d kB\n",
          name, NR, secs, ends["complete"], ends["0"], ends["4"], settled, warm, highest, last
        if (highest - settled > allowed) {
          printf "%s: resident size grew by %d kB after the warm-up (allowed %d kB)\n", name, highest - settled, allowed
          exit 1
        }
      }' "$out/levels-$d.txt"; then
      failed=1
    fi
  done
  exit "$failed"
)
