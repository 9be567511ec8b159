# Fails when a library or program that must stay off the platform links the
# windowing library (GLFW), the sound library (OpenAL), OpenGL or the OpenGL
# device's own library (plim_gl): as its CMake targets declare (LINKS, a file of
# "name: library;library;..." lines written at configure time) and, for
# built programs (PROGRAMS), as the dynamic section of the file records it.
#   cmake -DLINKS=<file> [-DPROGRAMS=<program;...>] -P check_links.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT LINKS)
  message(FATAL_ERROR "LINKS not given")
endif()

# The platform libraries, by CMake target or file name: OpenGL::GL and
# OpenGL::OpenGL, and the files libGL, libGLX, libOpenGL and libEGL.
set(platform "GLFW|glfw|OpenAL|openal|OpenGL|libGL|libEGL|^plim_gl$")

set(violations "")
file(STRINGS "${LINKS}" lines)
foreach(line ${lines})
  if(NOT line MATCHES "^([^:]+): (.*)$")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  string(REPLACE "," ";" links "${CMAKE_MATCH_2}")
  foreach(link ${links})
    if(link MATCHES "${platform}")
      list(APPEND violations "${name} links ${link}")
    endif()
  endforeach()
endforeach()

foreach(program ${PROGRAMS})
  execute_process(COMMAND readelf -d "${program}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot read ${program}")
  endif()
  string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
  get_filename_component(shown "${program}" NAME)
  foreach(entry ${needed})
    if(entry MATCHES "${platform}")
      list(APPEND violations "${shown} needs ${entry}")
    endif()
  endforeach()
endforeach()

list(LENGTH violations count)
if(count GREATER 0)
  list(JOIN violations "\n  " shown)
  message(FATAL_ERROR "${count} link(s) break the layering:\n  ${shown}")
endif()
message(STATUS "layering: no headless library or program links the platform")
