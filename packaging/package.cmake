# The Debian package: both programs, the start wrapper, the desktop entry with its icon, the German
# manual page of plvx-cli (made from its own help) and the report layouts for reference (the
# programs carry them and install them into each start directory themselves).
include(GNUInstallDirs)
install(TARGETS plvx plvx-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/plvx-start DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/plvx.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/plvx.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
file(GLOB PLVX_LAYOUTS ${PROJECT_SOURCE_DIR}/data/reports/*.rav)
install(FILES ${PLVX_LAYOUTS} DESTINATION ${CMAKE_INSTALL_DATADIR}/plvx/reports)

set(PLVX_MANPAGE ${CMAKE_BINARY_DIR}/plvx-cli.1)
add_custom_command(OUTPUT ${PLVX_MANPAGE}.gz
  COMMAND ${PROJECT_SOURCE_DIR}/packaging/manpage.sh $<TARGET_FILE:plvx-cli> ${PLVX_MANPAGE}
  COMMAND gzip -9nf ${PLVX_MANPAGE}
  DEPENDS plvx-cli ${PROJECT_SOURCE_DIR}/packaging/manpage.sh
  COMMENT "Manual page of plvx-cli")
add_custom_target(plvx_manpage ALL DEPENDS ${PLVX_MANPAGE}.gz)
install(FILES ${PLVX_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plvx)
set(CPACK_PACKAGE_VERSION 8.0.0)
set(CPACK_PACKAGE_CONTACT "PLVX <plvx@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vereinsverwaltung für Kleingartenvereine")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Mitglieder und Gärten, Jahresrechnungen, Wasser- und Stromzähler mit Abrechnung,\n doppelte Buchführung mit Jahresabschluss, SEPA-Dateien und Ausdrucke für den Kleingartenverein.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts for the printouts and the SQLite shell are not found by the library scan.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
