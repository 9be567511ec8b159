# Sourced by scripts/test: the conventional build, as the README gives it,
# with Debian's default compiler (g++): `cmake -B build -DCMAKE_BUILD_TYPE=
# Release && cmake --build build`, every target, tests and benchmarks
# included, in build/gcc. The main run uses clang; this keeps the code
# building with the other compiler too (its warnings differ, and -Werror
# makes each one a failure). The soak stage plays in this same tree, so the
# one program it needs costs nothing extra; ccache shares the objects with
# earlier runs.
# PLIM_GCC_BUILD=0 leaves it out (the soak still builds its one program).
if [ "${PLIM_GCC_BUILD:-1}" = 0 ]; then
  echo "g++ build left out (PLIM_GCC_BUILD=0)"
  return 0
fi
configure_gcc_tree
SECONDS=0
cmake --build "$GCC_BUILD" -j "$JOBS"
echo "g++ build: ${SECONDS} s"
