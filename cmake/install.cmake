# Installing the game the freedesktop way, the server as a system service, and their Debian
# packages.
#   cmake --install build --prefix P    P/bin/trelvan, P/share/trelvan (the shipped assets),
#                                       the menu entry, icons, AppStream metadata, man page;
#                                       P/bin/trelvan-services, its man page,
#                                       P/etc/trelvan/services.conf, its systemd unit and
#                                       sysusers.d and tmpfiles.d entries under P/lib; each
#                                       with its copyright and changelog in P/share/doc
#   (cd build && cpack -G DEB)          trelvan_<version>-<release>_<arch>.deb (component
#                                       "game") and trelvan-services_..._<arch>.deb
#                                       ("services"), installed under /usr, the game in
#                                       /usr/games as Debian places games, the config in /etc
# The installed game finds its data in ../share/trelvan beside its bin folder, so P can be
# anywhere; see platform::Resources::defaultRoots.

include(GNUInstallDirs)

set(TRELVAN_APP_ID org.trelvan.Trelvan)
set(TRELVAN_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(TRELVAN_GENERATED_DIR ${CMAKE_BINARY_DIR}/packaging)

find_program(TRELVAN_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(TRELVAN_GZIP gzip REQUIRED)

# The icons: the scalable one as drawn, the fixed sizes rendered from it.
set(TRELVAN_ICON_SIZES 48 128 256)
set(icon_pngs)
foreach(size ${TRELVAN_ICON_SIZES})
  set(png ${TRELVAN_GENERATED_DIR}/icons/${size}x${size}/trelvan.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TRELVAN_GENERATED_DIR}/icons/${size}x${size}
    COMMAND ${TRELVAN_RSVG_CONVERT} --width ${size} --height ${size} --output ${png}
            ${TRELVAN_PACKAGING_DIR}/trelvan.svg
    DEPENDS ${TRELVAN_PACKAGING_DIR}/trelvan.svg
    COMMENT "Rendering the ${size} px icon")
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT game)
endforeach()
install(FILES ${TRELVAN_PACKAGING_DIR}/trelvan.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT game)

# The Debian revision of the packages: Version is <project version>-<this>. The packages are
# the project's own, not Debian's, so the revision is a vendor's (0trelvan1 sorts below a
# Debian -1).
set(TRELVAN_DEB_RELEASE 0trelvan1)
set(TRELVAN_DEB_VERSION ${PROJECT_VERSION}-${TRELVAN_DEB_RELEASE})

# The man pages carry the version and its date, the changelog the package version; all three
# are shipped compressed (gzip -n: no name or time stamp inside).
# (string(TIMESTAMP) honours SOURCE_DATE_EPOCH for reproducible builds.)
string(TIMESTAMP TRELVAN_MAN_DATE "%Y-%m-%d" UTC)
configure_file(${TRELVAN_PACKAGING_DIR}/trelvan.6.in ${TRELVAN_GENERATED_DIR}/trelvan.6 @ONLY)
configure_file(${TRELVAN_PACKAGING_DIR}/services/trelvan-services.8.in ${TRELVAN_GENERATED_DIR}/trelvan-services.8 @ONLY)
configure_file(${TRELVAN_PACKAGING_DIR}/changelog.in ${TRELVAN_GENERATED_DIR}/changelog.Debian @ONLY)
set(compressed)
foreach(f trelvan.6 trelvan-services.8 changelog.Debian)
  add_custom_command(
    OUTPUT ${TRELVAN_GENERATED_DIR}/${f}.gz
    COMMAND ${TRELVAN_GZIP} -9nkf ${TRELVAN_GENERATED_DIR}/${f}
    DEPENDS ${TRELVAN_GENERATED_DIR}/${f}
    COMMENT "Compressing ${f}")
  list(APPEND compressed ${TRELVAN_GENERATED_DIR}/${f}.gz)
endforeach()
configure_file(${TRELVAN_PACKAGING_DIR}/${TRELVAN_APP_ID}.metainfo.xml ${TRELVAN_GENERATED_DIR}/${TRELVAN_APP_ID}.metainfo.xml
               @ONLY)

add_custom_target(trelvan_desktop_files ALL DEPENDS ${icon_pngs} ${compressed})

# The copyright and changelog of each package, in its own share/doc folder.
foreach(component game services)
  set(package trelvan)
  if(component STREQUAL services)
    set(package trelvan-services)
  endif()
  install(FILES ${TRELVAN_PACKAGING_DIR}/copyright ${TRELVAN_GENERATED_DIR}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# The game's executable: /usr/games under /usr (Debian's place for games, on every user's
# PATH), bin/ under any other prefix. The folder is chosen when installing, as the prefix is
# only known then; the game finds its data from either (../share/trelvan).
install(CODE "if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
  set(TRELVAN_GAME_BINDIR games)
else()
  set(TRELVAN_GAME_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()" COMPONENT game)
install(TARGETS trelvan RUNTIME DESTINATION "\${TRELVAN_GAME_BINDIR}" COMPONENT game)
# A stripped executable (the packages') also loses the compilers' notes, as Debian's own
# packages do (dh_strip).
function(trelvan_strip_notes component path)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${path}\" COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${component})
endfunction()
trelvan_strip_notes(game "\${TRELVAN_GAME_BINDIR}/trelvan")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/trelvan COMPONENT game)
install(FILES ${TRELVAN_PACKAGING_DIR}/${TRELVAN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
install(FILES ${TRELVAN_GENERATED_DIR}/${TRELVAN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT game)
install(FILES ${TRELVAN_GENERATED_DIR}/trelvan.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)

# The server: the executable, then its config file and systemd unit, placed by a script at
# install time (their paths follow the install prefix).
install(TARGETS trelvan-services RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT services)
trelvan_strip_notes(services ${CMAKE_INSTALL_BINDIR}/trelvan-services)
install(FILES ${TRELVAN_GENERATED_DIR}/trelvan-services.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT services)
install(CODE "set(TRELVAN_PACKAGING_DIR \"${TRELVAN_PACKAGING_DIR}\")
set(TRELVAN_GENERATED_DIR \"${TRELVAN_GENERATED_DIR}\")" COMPONENT services)
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_services_files.cmake COMPONENT services)

# The Debian packages, one per component. Their dependencies on libraries come from
# dpkg-shlibdeps reading the executables; the ones it cannot see are listed: the fonts that
# fontconfig picks for the game's nine languages, the OpenGL and EGL drivers that libepoxy and
# SDL load at run time, and systemd for the server's user and unit.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trelvan)
set(CPACK_PACKAGE_VENDOR "The Trelvan developers")
set(CPACK_PACKAGE_CONTACT "The Trelvan developers <trelvan@trelvan.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)  # the install scripts see the final prefix, /usr, and place /etc
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL game services)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://trelvan.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TRELVAN_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE trelvan)

# The long descriptions: lines of at most 80 columns, as dpkg and apt show them.
set(CPACK_COMPONENT_GAME_DESCRIPTION
    "downhill bicycle game\nRide a physically simulated bicycle with an animated rider down 21 levels\nagainst the clock: sunny, rainy, snowy and night tracks. Crash and the rider\nflies off as a ragdoll; restart at the last checkpoint. Online, race one\nopponent on a track of its own.")
set(CPACK_DEBIAN_GAME_PACKAGE_NAME trelvan)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-wqy-microhei, libgl1, libegl1")
# The game starts a local trelvan-services for its online features when none answers.
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "libgl1-mesa-dri, trelvan-services (= ${TRELVAN_DEB_VERSION})")

set(CPACK_COMPONENT_SERVICES_DESCRIPTION
    "game-services server for Trelvan\nSign-in, friends, quick match and invitation rooms with their relay, and\nleaderboards for the Trelvan game, over ENet, stored in SQLite. Runs as a\nsystemd service under its own user, configured in /etc/trelvan/services.conf.")
set(CPACK_DEBIAN_SERVICES_PACKAGE_NAME trelvan-services)
set(CPACK_DEBIAN_SERVICES_PACKAGE_SECTION net)
# systemd makes the user and the state directory (systemd-sysusers, systemd-tmpfiles) and
# runs the unit; the maintainer scripts reach it through init-system-helpers, which is
# Essential.
set(CPACK_DEBIAN_SERVICES_PACKAGE_DEPENDS "systemd")
set(CPACK_DEBIAN_SERVICES_PACKAGE_CONTROL_EXTRA
    ${TRELVAN_PACKAGING_DIR}/services/conffiles ${TRELVAN_PACKAGING_DIR}/services/postinst
    ${TRELVAN_PACKAGING_DIR}/services/prerm ${TRELVAN_PACKAGING_DIR}/services/postrm)
set(CPACK_DEBIAN_SERVICES_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
