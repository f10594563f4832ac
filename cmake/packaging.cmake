# Install rules, the desktop files and the Debian package.
#
# The program runs from a per-user working directory, so it is installed out
# of the PATH and started by a launcher that sets that directory up.

include(GNUInstallDirs)

# The release's date (its version is set at the top), as AppStream and the
# manual page write it, and as the Debian changelog does.
set(MOSSFALCON_RELEASE_DATE 2026-01-01)
set(MOSSFALCON_RELEASE_STAMP "Thu, 01 Jan 2026 00:00:00 +0000")

set(MOSSFALCON_INSTALL_LAUNCHERDIR games CACHE STRING "Launcher directory, relative to the prefix")
set(MOSSFALCON_INSTALL_PROGRAMDIR lib/games/mossfalcon
    CACHE STRING "Program directory, relative to the prefix")
set(MOSSFALCON_INSTALL_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/games/mossfalcon
    CACHE STRING "Data directory (holding resource/), relative to the prefix")
# Names the desktop entry and the AppStream component; reverse-DNS as
# AppStream asks. example.org is reserved, so this collides with nobody
# until a distributor sets the project's own domain.
set(MOSSFALCON_APP_ID org.example.mossfalcon CACHE STRING "Desktop and AppStream id")
set(MOSSFALCON_MAINTAINER "MOSS FALCON developers <maintainers@mossfalcon.invalid>"
    CACHE STRING "Maintainer named in the Debian package")

# The launcher finds the program and data from its own place, which only
# works if all three stay inside one prefix.
foreach(dir LAUNCHERDIR PROGRAMDIR DATADIR)
  if(IS_ABSOLUTE "${MOSSFALCON_INSTALL_${dir}}")
    message(FATAL_ERROR "MOSSFALCON_INSTALL_${dir} must be relative to the prefix")
  endif()
endforeach()
file(RELATIVE_PATH LAUNCHER_TO_PREFIX /prefix/${MOSSFALCON_INSTALL_LAUNCHERDIR} /prefix)

set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
# Executable in the build tree too, where the documentation tests run it.
configure_file(${PROJECT_SOURCE_DIR}/packaging/mossfalcon.in ${packaging_out}/mossfalcon @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
configure_file(${PROJECT_SOURCE_DIR}/packaging/mossfalcon.metainfo.xml.in
               ${packaging_out}/${MOSSFALCON_APP_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/mossfalcon.desktop
               ${packaging_out}/${MOSSFALCON_APP_ID}.desktop COPYONLY)

# Debian keeps manual pages and changelogs gzipped, without a time stamp.
configure_file(${PROJECT_SOURCE_DIR}/packaging/mossfalcon.6.in ${packaging_out}/mossfalcon.6 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/mossfalcon-board.1.in
               ${packaging_out}/mossfalcon-board.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${packaging_out}/changelog @ONLY)
foreach(doc mossfalcon.6 mossfalcon-board.1 changelog)
  add_custom_command(
    OUTPUT ${packaging_out}/${doc}.gz
    COMMAND gzip -9 -n -f -k ${packaging_out}/${doc}
    DEPENDS ${packaging_out}/${doc}
    COMMENT "Compressing ${doc}")
endforeach()
add_custom_target(mossfalcon_docs ALL DEPENDS ${packaging_out}/mossfalcon.6.gz
                                              ${packaging_out}/mossfalcon-board.1.gz
                                              ${packaging_out}/changelog.gz)

# The icons, scaled from the window icon when it changes.
add_executable(icon_png ${PROJECT_SOURCE_DIR}/packaging/icon_png.cpp)
set(icon_files)
foreach(size 32 64 128)
  set(icon ${packaging_out}/icons/${size}x${size}/mossfalcon.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}x${size}
    COMMAND icon_png ${PROJECT_SOURCE_DIR}/resource/vesk.bmp ${size} ${icon}
    DEPENDS icon_png ${PROJECT_SOURCE_DIR}/resource/vesk.bmp
    COMMENT "Icon ${size}x${size}")
  list(APPEND icon_files ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(mossfalcon_icons ALL DEPENDS ${icon_files})

install(TARGETS mossfalcon RUNTIME DESTINATION ${MOSSFALCON_INSTALL_PROGRAMDIR})
# The verifier needs no working directory or resources: it goes on the PATH
# beside the launcher.
install(TARGETS mossfalcon-verify RUNTIME DESTINATION ${MOSSFALCON_INSTALL_LAUNCHERDIR})
# The board, and its service unit, which starts it on loopback under a user
# of its own; and a nightly copy of its database, a timer left for the
# operator to enable (README.md, "Running a board").
install(TARGETS mossfalcon-board RUNTIME DESTINATION ${MOSSFALCON_INSTALL_LAUNCHERDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/mossfalcon-board.service
              ${PROJECT_SOURCE_DIR}/packaging/mossfalcon-board-backup.service
              ${PROJECT_SOURCE_DIR}/packaging/mossfalcon-board-backup.timer
        DESTINATION lib/systemd/system)
# An example site for nginx in front of the board.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/mossfalcon-board.nginx
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/mossfalcon/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resource/ DESTINATION ${MOSSFALCON_INSTALL_DATADIR}/resource)
# The browser version, which an installed board serves under /play/ when no
# --site is given: built by this build with Debian's emscripten (web/build.sh,
# the web preset, in BUILD/web), so that a package carries the game's page
# beside the board. Off for a build of the game alone (scripts/play.sh); the
# test command's build and the README's package build turn it on.
option(MOSSFALCON_WEB_SITE "Build the browser version and install it for the board" OFF)
if(MOSSFALCON_WEB_SITE)
  add_custom_target(web_site ALL
    COMMAND bash ${PROJECT_SOURCE_DIR}/web/build.sh ${PROJECT_BINARY_DIR}/web
    COMMENT "The browser version (web/build.sh, emscripten)"
    VERBATIM)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/web/site/ DESTINATION ${MOSSFALCON_INSTALL_DATADIR}/site)
endif()
# Where the installed board finds that site, from its own directory.
file(RELATIVE_PATH board_to_site /prefix/${MOSSFALCON_INSTALL_LAUNCHERDIR}
     /prefix/${MOSSFALCON_INSTALL_DATADIR}/site)
target_compile_definitions(mossfalcon_board PRIVATE MOSSFALCON_INSTALLED_SITE="${board_to_site}")
install(PROGRAMS ${packaging_out}/mossfalcon DESTINATION ${MOSSFALCON_INSTALL_LAUNCHERDIR})
install(FILES ${packaging_out}/${MOSSFALCON_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${packaging_out}/${MOSSFALCON_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/mossfalcon
        RENAME copyright)
install(FILES ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/mossfalcon)
install(FILES ${packaging_out}/mossfalcon.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${packaging_out}/mossfalcon-board.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME mossfalcon)
set(CPACK_PACKAGE_VERSION ${MOSSFALCON_VERSION})
set(CPACK_PACKAGE_VENDOR "MOSS FALCON developers")
set(CPACK_PACKAGE_CONTACT "${MOSSFALCON_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game of mirrors and reflected bullets, drawn in glyphs")
set(CPACK_PACKAGE_DESCRIPTION
    "Your ship cannot shoot: it places a mirror in front of itself, and every\n\
enemy bullet that runs into it turns back and destroys the first enemy in\n\
its lane. Everything on screen is a glyph of a bitmap font; the result of a\n\
game is its play time.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the runtime packages of every linked library; the
# sdl12-compat shim is named as well, because the symbols file lets classic
# SDL 1.2 come first, and the game and its launcher are made for sdl12-compat.
# The launcher reads the verifier's JSON with jq.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl1.2-compat-shim, jq")
set(CPACK_STRIP_FILES ON)
include(CPack)
