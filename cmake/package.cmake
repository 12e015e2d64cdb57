# The Debian package: `cmake --workflow --preset package` builds it in
# build-package/ (sysopkit_<version>_<arch>.deb). The shared libraries the
# programs need are found by dpkg-shlibdeps.

install(FILES packaging/copyright DESTINATION ${sysopkit_docdir})
set(changelog_gz ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(sysopkit_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${changelog_gz} DESTINATION ${sysopkit_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sysopkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "sysopkit developers <maintainers@users.noreply.c-seed-e2a336e4.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sysop tools for the FBB packet-radio BBS")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Eight small console programs for the sysop of an FBB packet-radio BBS:
a message filter by call sign (msggate), a 7PLUS part extractor filter
(partgrab), a user-list sorter and purger (weedout), a call-list service
(talix), a date setter (daystamp), a saying of the hour for FBB's Dutch text
(dedezo), a YAPP label importer (desclink) and a 7PLUS send-file builder
(partpost). They speak FBB's DOS-era file formats byte for byte.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build (cmake/cross/) names its architecture; else dpkg tells this machine's.
if(SYSOPKIT_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SYSOPKIT_DEB_ARCH})
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS fbb)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles "${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/sysopkit\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
set(CPACK_STRIP_FILES ON)
include(CPack)
