# Installation of the documents, and the Debian package (cpack -G DEB).
# kxmake and kxsfx install themselves (tools/); the extractor program goes to
# lib/korvex/, where kxmake finds it relative to its own bin/.
include(GNUInstallDirs)
install(FILES docs/man/kxmake.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/man/korvex-sfx.7 DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
install(FILES README.md docs/user-guide.md docs/kxmake.md docs/script.md docs/machine-profile.md docs/dos-services.md
              docs/architecture.md docs/performance.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvex-sfx)

set(CPACK_PACKAGE_NAME korvex-sfx)
set(CPACK_PACKAGE_VENDOR "Korvex Self-Extractor project")
set(CPACK_PACKAGE_CONTACT "Korvex Self-Extractor project <korvex-sfx@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-extracting ZIP files for 16-bit Windows, and their builder kxmake")
set(CPACK_PACKAGE_DESCRIPTION "kxmake packs folders into one executable that unpacks itself: the Korvex
extractor program, a 16-bit Windows program running on a stand-in for
Windows 3.x and DOS, followed by a ZIP archive. kxmake also lists and tests
finished files.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Depends from the binaries' own libraries (libc6, libstdc++6, zlib1g, libdeflate0).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time when present: the window screen (SDL 2) and the terminal screen (curses).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsdl2-2.0-0, libncursesw6")
set(CPACK_STRIP_FILES ON)
include(CPack)
