# Fails when a file of the framework or the game includes a platform header
# (windowing, OpenGL, OpenAL, sockets), or a file of the engine includes
# anything of the framework or the game. The folders are read when the test
# runs, so files added later are covered too.
#   cmake -DROOT=<source tree> -P check_includes.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()

set(platform_headers
    "GLFW/" "GL/" "GLES" "EGL/" "KHR/" "AL/" "al\\.h" "alc\\.h" "alext\\.h" "efx\\.h"
    "sys/socket\\.h" "netinet/" "arpa/" "netdb\\.h" "sys/un\\.h" "sys/select\\.h" "poll\\.h" "sys/poll\\.h"
    "sys/epoll\\.h" "ifaddrs\\.h" "net/if\\.h")
list(JOIN platform_headers "|" platform_alternatives)
set(platform_pattern "^[ \t]*#[ \t]*include[ \t]*[<\"](${platform_alternatives})")
set(upward_pattern "^[ \t]*#[ \t]*include[ \t]*[<\"](\\./)?(framework|game)/")

set(violations "")
function(scan folder pattern what)
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${ROOT}/${folder}/*")
  foreach(file ${files})
    if(NOT file MATCHES "\\.(h|hh|hpp|hxx|inl|c|cc|cpp|cxx|ipp)$")
      continue()
    endif()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "${pattern}")
        file(RELATIVE_PATH shown "${ROOT}" "${file}")
        string(STRIP "${line}" line)
        list(APPEND violations "${shown}: ${line} (${what})")
      endif()
    endforeach()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

scan(framework "${platform_pattern}" "platform header outside the engine")
scan(game "${platform_pattern}" "platform header outside the engine")
scan(engine "${upward_pattern}" "the engine reaching up into the framework or the game")

list(LENGTH violations count)
if(count GREATER 0)
  list(JOIN violations "\n  " shown)
  message(FATAL_ERROR "${count} include(s) break the layering:\n  ${shown}")
endif()
message(STATUS "layering: no include crosses a layer")
