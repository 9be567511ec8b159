#!/usr/bin/env bash
# Load figures of the score server on loopback, bounded in time (about 12
# runs of SECONDS each, plus about 40 s of set-up and the store alone):
# reports per second and latency over SQLite and over PostgreSQL (a
# throwaway server in a temporary folder, its WAL files written through once
# so that they are reused as in a running server), each beside the store-free floor
# (a route that touches no store, answered by the same server in the same
# run) as reports/s ÷ floor/s, leaderboard pages per second, and
# the server's own CPU time and context switches per request, which hold
# whatever else the machine runs; then the SQLite store's CPU per report
# without HTTP. The machine's load is printed before and after. Builds the
# Release tree's server, target writer and store benchmark first.
#   bench/server/run.sh [SECONDS]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SECONDS_PER_RUN="${1:-5}"
THREADS=2
CONNECTIONS=16
# The rows marked "64 clients" load the server from 64 connections at once,
# as a busy server's many players would, so that reports wait together in
# larger groups.
MANY=64
BUILD="$ROOT/build/rel"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLIM_BENCH=ON >/dev/null
fi
cmake --build "$BUILD" --target plimwick-scores bench_server_reports bench_server_store >/dev/null

WORK="$(mktemp -d)"
chmod 755 "$WORK"
server_pid=""
pg_bin="$(ls -d /usr/lib/postgresql/*/bin | head -1)"
pg_started=0
as_pg=()
[ "$(id -u)" -eq 0 ] && as_pg=(runuser -u postgres --)
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "${second_pid:-}" ] && kill "$second_pid" 2>/dev/null && wait "$second_pid" 2>/dev/null || true
  [ "$pg_started" -eq 1 ] && "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$WORK/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "keyword=Plim wick tower of tiles painted by hopping all day" > "$WORK/online.cfg"
# Enough new players for 30 000 reports a second through a whole run.
"$BUILD/bench_server_reports" "$((SECONDS_PER_RUN * 30000 > 100000 ? SECONDS_PER_RUN * 30000 : 100000))" "$WORK/targets"
"$BUILD/bench_server_reports" 100000 "$WORK/returning" 1000

start_server() {  # store settings...
  # The disk's backlog of the runs before (SQLite's checkpoints, a whole
  # database written) goes out first, so that it does not slow this run's
  # flushes.
  sync
  printf 'port = 0\nkeyword_file = %s\nreports_per_minute = 0\nthreads = 64\nconnections_per_address = 0\n%s\n' "$WORK/online.cfg" "$1" \
    > "$WORK/scores.conf"
  : > "$WORK/server.log"
  "$BUILD/plimwick-scores" --config "$WORK/scores.conf" >> "$WORK/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do grep -q 'listening on' "$WORK/server.log" && break; sleep 0.1; done
  port="$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$WORK/server.log" | head -1)"
}
stop_server() { kill "$server_pid"; wait "$server_pid" || true; server_pid=""; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$server_pid/stat"; }
# Context switches of all the server's threads (each one a thread going to
# sleep or being put aside), the largest single cost per request on a
# virtual machine.
switches() { cat /proc/"$server_pid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {n += $2} END {print n + 0}'; }

load() {  # label url [script [targets [floor]]]
  local out before after switched
  before="$(cpu_ticks)"
  switched="$(switches)"
  if [ -n "${3:-}" ]; then
    out="$(PLIM_TARGETS="$WORK/${4:-targets}" PLIM_THREADS=$THREADS wrk -t$THREADS -c"${CONNS:-$CONNECTIONS}" -d"${SECONDS_PER_RUN}s" \
           --latency -s "$3" "$2")"
  else
    out="$(wrk -t$THREADS -c"${CONNS:-$CONNECTIONS}" -d"${SECONDS_PER_RUN}s" --latency "$2")"
  fi
  after="$(cpu_ticks)"
  switched=$(($(switches) - switched))
  local rps p50 p99 errors requests cpu cs
  requests="$(awk '/requests in/ {print $1}' <<<"$out")"
  # The server's own CPU time per request: what the figures would be on
  # cores of its own, whatever else the machine is running.
  cpu="$(awk -v t=$((after - before)) -v n="$requests" -v hz="$(getconf CLK_TCK)" \
         'BEGIN { printf "%.0f", (n > 0 ? t * 1e6 / hz / n : 0) }')"
  cs="$(awk -v s="$switched" -v n="$requests" 'BEGIN { printf "%.2f", (n > 0 ? s / n : 0) }')"
  rps="$(awk '/Requests\/sec/ {print $2}' <<<"$out")"
  last_rps="$rps"
  p50="$(awk '$1 == "50%" {print $2}' <<<"$out")"
  p99="$(awk '$1 == "99%" {print $2}' <<<"$out")"
  errors="$(grep -E 'Non-2xx|Socket errors' <<<"$out" | tr '\n' ' ' || true)"
  # The floor's route answers 404 by design.
  [ "${5:-}" = floor ] && errors="$(grep -E 'Socket errors' <<<"$out" | tr '\n' ' ' || true)"
  printf '%-36s %9s req/s  p50 %-8s p99 %-8s server CPU %4s us/req  %5s switches/req %s\n' "$1" "$rps" "$p50" \
    "$p99" "$cpu" "$cs" "$errors"
}

echo "commit: $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown)"
echo "machine: $(nproc) cores; before: $(uptime)"
echo "wrk: $THREADS threads, $CONNECTIONS connections, ${SECONDS_PER_RUN}s per run, 127.0.0.1 only"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
ratios=""
start_server "store = sqlite
sqlite_path = $WORK/scores.db"
load "floor (no store), SQLite server" "http://127.0.0.1:$port/floor" "" "" floor
floor="$last_rps"
load "reports, SQLite, new players" "http://127.0.0.1:$port" "$ROOT/bench/server/paths.lua"
ratios+="SQLite new $(ratio "$last_rps" "$floor"); "
CONNS=$MANY load "reports, SQLite, new players, $MANY clients" "http://127.0.0.1:$port" "$ROOT/bench/server/paths.lua"
load "reports, SQLite, returning players" "http://127.0.0.1:$port" "$ROOT/bench/server/paths.lua" returning
ratios+="SQLite returning $(ratio "$last_rps" "$floor"); "
load "leaderboard page, SQLite" "http://127.0.0.1:$port/"
stop_server
start_server "store = sqlite
sqlite_path = $WORK/scores_full.db
sqlite_synchronous = full"
load "reports, SQLite FULL, new players" "http://127.0.0.1:$port" "$ROOT/bench/server/paths.lua"
ratios+="SQLite FULL new $(ratio "$last_rps" "$floor"); "
stop_server

mkdir -p "$WORK/pg"
[ "$(id -u)" -eq 0 ] && chown postgres "$WORK/pg"
pg_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
"${as_pg[@]}" "$pg_bin/initdb" -D "$WORK/pg/data" -A trust -U plim >/dev/null
"${as_pg[@]}" "$pg_bin/pg_ctl" -D "$WORK/pg/data" \
  -o "-k $WORK/pg -p $pg_port -c listen_addresses=127.0.0.1 -c max_connections=100 -c min_wal_size=2GB -c max_wal_size=4GB" \
  -l "$WORK/pg/log" -w start >/dev/null
pg_started=1
# A PostgreSQL that has been running for a while reuses its WAL files after
# each checkpoint. A new cluster has to create each 16 MB file and fill it
# with zeros first, about once a second under this load, and the commit that
# needs the file waits for that: a 20 ms tail that no running server has.
# So the WAL is written through once and recycled before measuring
# (min_wal_size keeps the files), and the figures are those of a server
# past its first minutes.
psql -q -h 127.0.0.1 -p "$pg_port" -U plim -d postgres -c "CREATE TABLE warm AS SELECT generate_series(1, 12000000) AS x" \
  -c "DROP TABLE warm" -c "CHECKPOINT" -c "SELECT pg_switch_wal()" -c "CHECKPOINT" >/dev/null
echo "PostgreSQL WAL files ready for reuse: $(find "$WORK/pg/data/pg_wal" -maxdepth 1 -type f -name '0*' | wc -l) of 16 MB"
start_server "store = postgresql
postgresql = host=127.0.0.1 port=$pg_port user=plim dbname=postgres
postgresql_connections = 16"
load "floor (no store), PostgreSQL server" "http://127.0.0.1:$port/floor" "" "" floor
floor="$last_rps"
load "reports, PostgreSQL, new players" "http://127.0.0.1:$port" "$ROOT/bench/server/paths.lua"
ratios+="PostgreSQL new $(ratio "$last_rps" "$floor"); "
CONNS=$MANY load "reports, PostgreSQL, new players, $MANY clients" "http://127.0.0.1:$port" "$ROOT/bench/server/paths.lua"
load "reports, PostgreSQL, returning" "http://127.0.0.1:$port" "$ROOT/bench/server/paths.lua" returning
ratios+="PostgreSQL returning $(ratio "$last_rps" "$floor")"
load "leaderboard page, PostgreSQL" "http://127.0.0.1:$port/"
stop_server

# Two processes on the same database, loaded at once (half the connections
# each, half the targets each): what scaling out gives on this machine.
second_pid=""
start_second() {
  printf 'port = 0\nkeyword_file = %s\nreports_per_minute = 0\nthreads = 64\nconnections_per_address = 0\naccess_log = off\n%s\n' \
    "$WORK/online.cfg" "$1" > "$WORK/second.conf"
  : > "$WORK/second.log"
  "$BUILD/plimwick-scores" --config "$WORK/second.conf" >> "$WORK/second.log" 2>&1 &
  second_pid=$!
  for _ in $(seq 100); do grep -q 'listening on' "$WORK/second.log" && break; sleep 0.1; done
  second_port="$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$WORK/second.log" | head -1)"
}
split -n l/2 -d "$WORK/targets" "$WORK/half"
twins() {  # database connections-in-all: two processes on a new database, loaded at once
  psql -q -h 127.0.0.1 -p "$pg_port" -U plim -d postgres -c "CREATE DATABASE $1" >/dev/null
  local twin="store = postgresql
postgresql = host=127.0.0.1 port=$pg_port user=plim dbname=$1"
  start_server "$twin"
  start_second "$twin"
  local before_a before_b wrk_a cpu
  before_a="$(cpu_ticks)"; before_b="$(awk '{print $14 + $15}' "/proc/$second_pid/stat")"
  PLIM_TARGETS="$WORK/half00" PLIM_THREADS=1 wrk -t1 -c$(($2 / 2)) -d"${SECONDS_PER_RUN}s" --latency \
    -s "$ROOT/bench/server/paths.lua" "http://127.0.0.1:$port" > "$WORK/wrk_a" &
  wrk_a=$!
  PLIM_TARGETS="$WORK/half01" PLIM_THREADS=1 wrk -t1 -c$(($2 / 2)) -d"${SECONDS_PER_RUN}s" --latency \
    -s "$ROOT/bench/server/paths.lua" "http://127.0.0.1:$second_port" > "$WORK/wrk_b"
  wait "$wrk_a"
  cpu=$(( $(cpu_ticks) - before_a + $(awk '{print $14 + $15}' "/proc/$second_pid/stat") - before_b ))
  kill "$second_pid"; wait "$second_pid" || true; second_pid=""
  stop_server
  awk -v cpu="$cpu" -v hz="$(getconf CLK_TCK)" -v label="reports, PostgreSQL, two processes, $2 clients" '
    /requests in/ { n += $1 }
    /Requests\/sec/ { rps += $2 }
    $1 == "99%" { p99 = p99 " " $2 }
    /Non-2xx|Socket errors/ { errors = errors " " $0 }
    END { printf "%-36s %9.2f req/s  p99 of each:%s  server CPU %4.0f us/req %s\n", label,
          rps, p99, (n > 0 ? cpu * 1e6 / hz / n : 0), errors }' "$WORK/wrk_a" "$WORK/wrk_b"
}
twins twin "$CONNECTIONS"
twins twin_many "$MANY"
# The SQLite store alone, from 16 threads (reports waiting together share a
# commit): what of the server's CPU per report is the store's.
"$BUILD/bench_server_store" --benchmark_filter='BM_Sqlite(New|Returning)Players/real_time/threads:16' \
  --benchmark_min_time=2 2>/dev/null |
  awk '/^BM_/ { for (i = 1; i <= NF; ++i) if ($i ~ /^cpu_us_per_report=/) { split($i, v, "=");
        printf "%-48s %6.1f us CPU per report (store alone)\n", $1, v[2] } }'
echo "reports/s ÷ floor/s (same server, same run): $ratios"
echo "after: $(uptime)"
