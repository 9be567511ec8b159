# plim_fuzz_target(NAME SOURCES src... LIBS lib... [SEEDS command...]
#                  [SEED_DIRS dir...] [ARGS arg...] [LABELS label...] [TIMEOUT s])
#
# A libFuzzer target and its bounded CTest run (20 seconds of fuzzing; the
# test's own time-out, 300 s by default, only catches a hung run). The
# fuzzer writes what it finds into a corpus folder in the build tree, which
# starts from one of two kinds of seeds:
#   SEEDS      a command that writes the seed corpus into the folder given as
#              its last argument, run as the test NAME_seeds before the fuzzing;
#   SEED_DIRS  folders of seeds made at build time, read but never written:
#              the corpus folder starts empty on every run.
function(plim_fuzz_target name)
  cmake_parse_arguments(F "" "TIMEOUT" "SOURCES;LIBS;SEEDS;SEED_DIRS;ARGS;LABELS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(NOT PLIM_TESTS)
    return()
  endif()
  if(NOT F_TIMEOUT)
    set(F_TIMEOUT 300)
  endif()
  set(labels fuzz ${F_LABELS})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus_${name})
  set(args -max_total_time=20 -rss_limit_mb=2048 ${F_ARGS})
  if(F_SEEDS)
    add_test(NAME ${name}_seeds COMMAND ${F_SEEDS} ${corpus})
    set_tests_properties(${name}_seeds PROPERTIES FIXTURES_SETUP ${name}_corpus LABELS "${labels}")
    add_test(NAME ${name} COMMAND ${name} ${args} ${corpus} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${name}_corpus)
  else()
    list(JOIN args " " shown_args)
    list(JOIN F_SEED_DIRS "' '" seed_dirs)
    add_test(NAME ${name}
             COMMAND sh -c "rm -rf '${corpus}' && mkdir -p '${corpus}' && exec '$<TARGET_FILE:${name}>' ${shown_args} '${corpus}' '${seed_dirs}'"
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${F_TIMEOUT})
endfunction()
