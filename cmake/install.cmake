# Installing the game the freedesktop way, and its Debian package.
#   cmake --install build --prefix P    P/bin/trelvan, P/share/trelvan (the shipped assets),
#                                       the menu entry, icons, AppStream metadata, man page
#   (cd build && cpack -G DEB)          trelvan_<version>_<arch>.deb, installed under /usr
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
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${TRELVAN_PACKAGING_DIR}/trelvan.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The man page carries the version and its date.
# (string(TIMESTAMP) honours SOURCE_DATE_EPOCH for reproducible builds.)
string(TIMESTAMP TRELVAN_MAN_DATE "%Y-%m-%d" UTC)
configure_file(${TRELVAN_PACKAGING_DIR}/trelvan.6.in ${TRELVAN_GENERATED_DIR}/trelvan.6 @ONLY)
add_custom_command(
  OUTPUT ${TRELVAN_GENERATED_DIR}/trelvan.6.gz
  COMMAND ${TRELVAN_GZIP} -9nkf ${TRELVAN_GENERATED_DIR}/trelvan.6
  DEPENDS ${TRELVAN_GENERATED_DIR}/trelvan.6
  COMMENT "Compressing the man page")
configure_file(${TRELVAN_PACKAGING_DIR}/${TRELVAN_APP_ID}.metainfo.xml ${TRELVAN_GENERATED_DIR}/${TRELVAN_APP_ID}.metainfo.xml
               @ONLY)

add_custom_target(trelvan_desktop_files ALL DEPENDS ${icon_pngs} ${TRELVAN_GENERATED_DIR}/trelvan.6.gz)

install(TARGETS trelvan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/trelvan)
install(FILES ${TRELVAN_PACKAGING_DIR}/${TRELVAN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TRELVAN_GENERATED_DIR}/${TRELVAN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TRELVAN_GENERATED_DIR}/trelvan.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The Debian package. Its dependencies on libraries come from dpkg-shlibdeps reading the
# executable; the ones it cannot see are listed: the fonts that fontconfig picks for the
# game's nine languages, and the OpenGL and EGL drivers that libepoxy and SDL load at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trelvan)
set(CPACK_PACKAGE_VENDOR "The Trelvan developers")
set(CPACK_PACKAGE_CONTACT "The Trelvan developers <trelvan@trelvan.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "downhill bicycle game")
set(CPACK_PACKAGE_DESCRIPTION
    "Ride a physically simulated bicycle with an animated rider down 21 levels against the clock:\nsunny, rainy, snowy and night tracks. Crash and the rider flies off as a ragdoll;\nrestart at the last checkpoint. Online, race one opponent on a track of its own.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://trelvan.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-wqy-microhei, libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
