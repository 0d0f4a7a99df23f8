# Installation under the standard prefixes and the Debian package.
include(GNUInstallDirs)

install(FILES packaging/tesspar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128 256)
  install(FILES resources/icons/tesspar_${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME tesspar.png)
endforeach()
# The sample language file and the usage notes; the program copies them into its folder when
# that folder has none.
install(FILES resources/Language00.ini "resources/使用说明.txt"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/tesspar)
configure_file(packaging/tesspar.service ${CMAKE_BINARY_DIR}/packaging/tesspar.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tesspar.service
  DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/user)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesspar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tesspar developers <tesspar@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Unattended publisher of BitTorrent releases")
set(CPACK_PACKAGE_DESCRIPTION "Watches upload folders, waits until an upload is complete, places the release, builds the .torrent and magnet link, posts the release to web sites and hands it to a seeding client.")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME "tesspar_${PROJECT_VERSION}_amd64.deb")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6network6 (>= 6.4), qt6-qpa-plugins, libtorrent-rasterbar2.0, libssl3, libcurl4, libsqlite3-0, libarchive13, libsodium23")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
