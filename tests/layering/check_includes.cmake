# Fails when a file of the framework, the game or the headless simulator
# (tools/sim, which the score server's verifier is built from) reaches a
# platform header (windowing, OpenGL, OpenAL, sockets) or the header of the
# engine's OpenGL device, directly or through any chain of the tree's own
# headers, or a file of the engine includes anything of the framework or the
# game. The folders are read when the test runs, so files
# added later are covered too.
#   cmake -DROOT=<source tree> -P check_includes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()

set(platform_headers
    "GLFW/" "GL/" "GLES" "EGL/" "KHR/" "AL/" "al\\.h" "alc\\.h" "alext\\.h" "efx\\.h"
    "sys/socket\\.h" "netinet/" "arpa/" "netdb\\.h" "sys/un\\.h" "sys/select\\.h" "poll\\.h" "sys/poll\\.h"
    "sys/epoll\\.h" "ifaddrs\\.h" "net/if\\.h" "engine/graphics/gl_")
list(JOIN platform_headers "|" platform_alternatives)
set(platform_pattern "^[ \t]*#[ \t]*include[ \t]*[<\"](${platform_alternatives})")
set(upward_pattern "^[ \t]*#[ \t]*include[ \t]*[<\"](\\./)?(framework|game)/")
set(own_pattern "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")

set(violations "")

function(source_files folder out)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${ROOT}/${folder}/*")
  list(FILTER found INCLUDE REGEX "\\.(h|hh|hpp|hxx|inl|c|cc|cpp|cxx|ipp)$")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The include lines of a file, read once.
function(include_lines file out)
  get_property(known GLOBAL PROPERTY "plim_lines:${file}" SET)
  if(NOT known)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    set_property(GLOBAL PROPERTY "plim_lines:${file}" "${lines}")
  endif()
  get_property(lines GLOBAL PROPERTY "plim_lines:${file}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Every platform header reachable from a file through the tree's own headers
# (quoted includes that name a file under ROOT), each reported once with the
# header that includes it.
function(check_reach file what)
  file(RELATIVE_PATH shown "${ROOT}" "${file}")
  set(queue "${file}")
  set(seen "${file}")
  set(reported "")
  while(queue)
    list(POP_FRONT queue current)
    include_lines("${current}" lines)
    foreach(line ${lines})
      string(STRIP "${line}" line)
      if(line MATCHES "${platform_pattern}")
        if(current STREQUAL file)
          list(APPEND violations "${shown}: ${line} (${what})")
        elseif(NOT line IN_LIST reported)
          list(APPEND reported "${line}")
          file(RELATIVE_PATH via "${ROOT}" "${current}")
          list(APPEND violations "${shown}: reaches ${line} through ${via} (${what})")
        endif()
      elseif(line MATCHES "${own_pattern}")
        set(target "${ROOT}/${CMAKE_MATCH_1}")
        if(EXISTS "${target}" AND NOT IS_DIRECTORY "${target}" AND NOT target IN_LIST seen)
          list(APPEND seen "${target}")
          list(APPEND queue "${target}")
        endif()
      endif()
    endforeach()
  endwhile()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

foreach(folder framework game tools/sim)
  source_files(${folder} files)
  foreach(file ${files})
    check_reach("${file}" "platform header outside the engine")
  endforeach()
endforeach()

source_files(engine files)
foreach(file ${files})
  include_lines("${file}" lines)
  foreach(line ${lines})
    if(line MATCHES "${upward_pattern}")
      file(RELATIVE_PATH shown "${ROOT}" "${file}")
      string(STRIP "${line}" line)
      list(APPEND violations "${shown}: ${line} (the engine reaching up into the framework or the game)")
    endif()
  endforeach()
endforeach()

list(LENGTH violations count)
if(count GREATER 0)
  list(JOIN violations "\n  " shown)
  message(FATAL_ERROR "${count} include(s) break the layering:\n  ${shown}")
endif()
message(STATUS "layering: no include crosses a layer")
