# The browser build (emcmake cmake): the engine, the framework and the game
# as one WebAssembly program with its page. The desktop libraries are stood in
# for by emscripten's own ports, chosen by compile and link flags; the content
# tools, the server and the tests stay with the native build, which also makes
# the data folder this build packs (PLIM_WEB_DATA).

set(PLIM_WEB_DATA "" CACHE PATH "The data folder of a native build, packed beside the program")
if(NOT IS_DIRECTORY "${PLIM_WEB_DATA}")
  message(FATAL_ERROR "PLIM_WEB_DATA must name the data folder of a native build (scripts/web sets it)")
endif()

# Exceptions stay off: nothing in the program throws, and catching would cost
# size and time in every call.
add_compile_options(-sDISABLE_EXCEPTION_CATCHING=1)

# The game library is linked whole (its start-up hooks are called from the
# engine); emscripten's linker takes the same flags as the native one.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LIBRARY>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# The renderer's fixed-function calls, emulated over WebGL.
add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_OPTIONS "-sLEGACY_GL_EMULATION=1")
add_library(OpenAL::OpenAL INTERFACE IMPORTED)
set_target_properties(OpenAL::OpenAL PROPERTIES INTERFACE_LINK_LIBRARIES openal)
add_library(PkgConfig::GLFW3 INTERFACE IMPORTED)
# Its header comes with emscripten; the port itself is a link setting.
set_target_properties(PkgConfig::GLFW3 PROPERTIES INTERFACE_LINK_OPTIONS "-sUSE_GLFW=3")
# No threads in the browser build: nothing there starts one.
add_library(Threads::Threads INTERFACE IMPORTED)

add_library(plim_stb INTERFACE)
target_include_directories(plim_stb SYSTEM INTERFACE /usr/include/stb)

include_directories(${CMAKE_SOURCE_DIR})

add_subdirectory(engine)
add_subdirectory(framework)
add_subdirectory(game)
# The rules simulator, built as WebAssembly for node to show that the same
# seeds give the same bytes as the native build.
add_subdirectory(tools/sim)

set(web_dir ${CMAKE_SOURCE_DIR}/web)
set(web_link_flags
  -sUSE_GLFW=3 -sLEGACY_GL_EMULATION=1 -sGL_UNSAFE_OPTS=0
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sDISABLE_EXCEPTION_CATCHING=1 -sFETCH=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=[FS,addRunDependency,removeRunDependency]
  -sMINIFY_HTML=0
  # SHELL: keeps each option beside its value (CMake would merge repeats).
  "SHELL:--pre-js ${web_dir}/pre.js"
  "SHELL:--js-library ${web_dir}/library_plimwick.js"
  "SHELL:--js-library ${web_dir}/library_fetch.js"
  "SHELL:--shell-file ${web_dir}/shell.html"
  "SHELL:--preload-file ${PLIM_WEB_DATA}@/data"
  "SHELL:--exclude-file *.saving"
  # The tunes are served beside the program and fetched once it runs
  # (web/stage.py, web/pre.js): the first frame waits for none of them.
  "SHELL:--exclude-file *.ogg")
target_link_options(plimwick PRIVATE ${web_link_flags})
# The packed data is part of the link: a changed asset links again (scripts/web
# configures before every build, so the list is current).
file(GLOB_RECURSE web_data_files LIST_DIRECTORIES false ${PLIM_WEB_DATA}/*)
set_target_properties(plimwick PROPERTIES SUFFIX ".html"
  LINK_DEPENDS "${web_dir}/pre.js;${web_dir}/library_plimwick.js;${web_dir}/library_fetch.js;${web_dir}/shell.html;${web_data_files}")

# plimwick-sim under node: the data folder from the real file system.
target_link_options(plimwick-sim PRIVATE -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sENVIRONMENT=node
                    -sDISABLE_EXCEPTION_CATCHING=1 -sFETCH=1 "SHELL:--js-library ${web_dir}/library_fetch.js")
