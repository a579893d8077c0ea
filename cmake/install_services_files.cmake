# Runs at install time (install(SCRIPT)): the server's config file, systemd unit, and
# sysusers.d and tmpfiles.d entries, whose paths depend on the prefix given to
# `cmake --install --prefix` or chosen by CPack.
# The config goes to /etc for the /usr prefix (the Debian package), else to PREFIX/etc, so
# that an install never writes outside its prefix. Needs TRELVAN_PACKAGING_DIR and
# TRELVAN_GENERATED_DIR, set by install.cmake before this script runs.
set(prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
  set(etc "/etc")
else()
  set(etc "${prefix}/etc")
endif()
set(TRELVAN_SERVICES_BIN "${prefix}/bin/trelvan-services")
set(TRELVAN_SERVICES_CONFIG "${etc}/trelvan/services.conf")
# One unit file per destination, so that installs into several prefixes at once keep apart.
string(MD5 destination "$ENV{DESTDIR}${prefix}")
set(unit ${TRELVAN_GENERATED_DIR}/install/${destination}/trelvan-services.service)
configure_file(${TRELVAN_PACKAGING_DIR}/services/trelvan-services.service.in ${unit} @ONLY)
file(INSTALL ${unit} DESTINATION "${prefix}/lib/systemd/system")
file(INSTALL ${TRELVAN_PACKAGING_DIR}/services/services.conf DESTINATION "${etc}/trelvan")
file(INSTALL ${TRELVAN_PACKAGING_DIR}/services/trelvan-services.sysusers DESTINATION "${prefix}/lib/sysusers.d"
     RENAME trelvan-services.conf)
file(INSTALL ${TRELVAN_PACKAGING_DIR}/services/trelvan-services.tmpfiles DESTINATION "${prefix}/lib/tmpfiles.d"
     RENAME trelvan-services.conf)
