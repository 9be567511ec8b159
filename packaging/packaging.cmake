# Installing the game the way Debian lays out games, and its Debian package.
#
#   /usr/games/plimwick                        the command on the PATH: a link
#                                               to the executable
#   /usr/lib/games/plimwick/plimwick           the executable, with beside it
#   /usr/lib/games/plimwick/data               a link to the data folder and
#   /usr/lib/games/plimwick/installed          the marker that makes the game
#                                               keep its profile in the user's
#                                               data folder
#   /usr/share/games/plimwick/data/            images, sounds and tunes
#   /usr/share/applications, icons/hicolor, metainfo, man/man6, doc/plimwick
#
# The game finds its data in "data" beside the executable, so the links keep
# the architecture-independent data under share/ as the policy wants. All
# links are relative, so an unpacked package works wherever it is unpacked.
#
#   cmake --install <tree> [--prefix /usr]
#   cmake --build <tree> --target package      (Release tree, prefix /usr)
include(GNUInstallDirs)

set(PLIM_VERSION 1.0.0)
set(PLIM_APP_ID org.plimwick.Plimwick)
set(PLIM_PACKAGE_MAINTAINER "Plimwick developers <plimwick@example.org>" CACHE STRING
    "Maintainer named in the Debian package")
set(PLIM_GAMES_DIR games)
set(PLIM_LIB_DIR lib/games/plimwick)
set(PLIM_SHARE_DIR share/games/plimwick)
set(plim_pkg_out ${CMAKE_BINARY_DIR}/packaging)

# The icon in the sizes the hicolor theme looks for, made from the game's own
# hopper once the generated art is there.
add_executable(plim-icon ${CMAKE_SOURCE_DIR}/packaging/icon.cpp)
target_link_libraries(plim-icon PRIVATE plim_art plim_stb)
plim_unsanitized(plim-icon)
set(plim_icon_sizes 256 128 64 48 32)
set(plim_icons)
foreach(size ${plim_icon_sizes})
  list(APPEND plim_icons ${plim_pkg_out}/icons/${size}x${size}/${PLIM_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${plim_icons}
  COMMAND plim-icon ${PLIM_DATA_DIR}/513/gfx.png ${plim_pkg_out}/icons ${PLIM_APP_ID}
  DEPENDS plim-icon plim_assets ${PLIM_DATA_DIR}/513/gfx.png
  COMMENT "Making the desktop icon from the hopper"
  VERBATIM)

# Texts that carry the version and date; man pages and changelogs are
# installed compressed, as Debian does.
string(TIMESTAMP PLIM_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP PLIM_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${PLIM_APP_ID}.metainfo.xml.in
               ${plim_pkg_out}/${PLIM_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/plimwick.6 ${plim_pkg_out}/plimwick.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${plim_pkg_out}/changelog @ONLY)
find_program(PLIM_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${plim_pkg_out}/plimwick.6.gz ${plim_pkg_out}/changelog.gz
  COMMAND ${PLIM_GZIP} -9nkf ${plim_pkg_out}/plimwick.6 ${plim_pkg_out}/changelog
  DEPENDS ${plim_pkg_out}/plimwick.6 ${plim_pkg_out}/changelog
  VERBATIM)
add_custom_target(plim_install_files ALL DEPENDS ${plim_icons} ${plim_pkg_out}/plimwick.6.gz
                                                 ${plim_pkg_out}/changelog.gz)

install(TARGETS plimwick RUNTIME DESTINATION ${PLIM_LIB_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/installed DESTINATION ${PLIM_LIB_DIR})
install(DIRECTORY ${PLIM_DATA_DIR}/ DESTINATION ${PLIM_SHARE_DIR}/data)
# Relative links, made in the staging root when packaging (DESTDIR) or in the
# prefix itself.
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${root}/${PLIM_GAMES_DIR}\")
  file(REMOVE \"\${root}/${PLIM_GAMES_DIR}/plimwick\" \"\${root}/${PLIM_LIB_DIR}/data\")
  file(CREATE_LINK ../${PLIM_LIB_DIR}/plimwick \"\${root}/${PLIM_GAMES_DIR}/plimwick\" SYMBOLIC)
  file(CREATE_LINK ../../../${PLIM_SHARE_DIR}/data \"\${root}/${PLIM_LIB_DIR}/data\" SYMBOLIC)
  message(STATUS \"Linked: \${root}/${PLIM_GAMES_DIR}/plimwick and \${root}/${PLIM_LIB_DIR}/data\")
")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${PLIM_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${plim_icon_sizes})
  install(FILES ${plim_pkg_out}/icons/${size}x${size}/${PLIM_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${plim_pkg_out}/${PLIM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${plim_pkg_out}/plimwick.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${plim_pkg_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/plimwick)

# The Debian package. Library dependencies are worked out by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plimwick)
set(CPACK_PACKAGE_VERSION ${PLIM_VERSION})
set(CPACK_PACKAGE_CONTACT "${PLIM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: hop over a tower of tiles and paint them all")
set(CPACK_PACKAGE_DESCRIPTION "Plimwick is a single-player arcade game. The hopper hops from tile to
tile over a tower seen at a slant, and every tile it lands on turns painted.
Paint them all before the level's clock runs out; keep away from the enemies
that drop onto the tower, and collect bonus items for points, time and a
power-up that lets the hopper eat the enemies.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# The score server as a component of its own, with the report keyword it reads
# from data/online.cfg beside it and, when scripts/web has made one, the
# browser build in web/ beside it, which it then serves at /play/:
#   cmake --install <tree> --component scores [--prefix /usr]
set(PLIM_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "The staged browser build (scripts/web)")
install(TARGETS plimwick-scores RUNTIME DESTINATION lib/plimwick-scores COMPONENT scores EXCLUDE_FROM_ALL)
install(FILES ${PLIM_DATA_DIR}/online.cfg DESTINATION lib/plimwick-scores/data
        PERMISSIONS OWNER_READ OWNER_WRITE COMPONENT scores EXCLUDE_FROM_ALL)
install(DIRECTORY ${PLIM_WEB_OUT}/ DESTINATION lib/plimwick-scores/web COMPONENT scores EXCLUDE_FROM_ALL OPTIONAL)
