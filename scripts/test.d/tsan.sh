# Sourced by scripts/test: a ThreadSanitizer tree for the threaded networking
# code (worker threads, the lock-free operation rings, handles closed while a
# worker is inside a call), the score server's stores (many request
# threads sharing one writer) and its connection loop (one epoll thread
# handing connections to workers and taking them back). Builds only those
# tests, incrementally, and runs them; any race report fails the run.
TSAN_BUILD="$ROOT/build/tsan"
if [ ! -f "$TSAN_BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
    -DPLIM_TSAN=ON -DPLIM_BENCH=OFF >/dev/null
fi
cmake --build "$TSAN_BUILD" -j "$JOBS" --target test_net test_server_store test_server_http_connection
(
  cd "$TSAN_BUILD"
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest -L net --output-on-failure -j "$JOBS" --timeout 600
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest -R "RecordTest|SqliteStore|ConnectionTest\\." --output-on-failure --timeout 600
)
