# Installation and the Debian package.
#
#   cmake --install <build> [--prefix P]
#
# puts the program in P/bin, its picture decoder in P/libexec/kovrelin, and
# its Resources and the example trees in P/share/kovrelin. The program finds its Resources from its own location
# (beside it in the build folder, ../share/kovrelin/Resources when
# installed), so these folders keep that relation whatever P is. The
# desktop's declarations (entry, D-Bus service, MIME types, icons) come from
# packaging/.
#
#   cpack -G DEB   (in the build folder)
#
# makes kovrelin-browser_<version>_<arch>.deb of the same files under /usr.
install(TARGETS kovrelin-browser RUNTIME DESTINATION bin)
# The decoders, which the program looks for beside itself, then in
# ../libexec/kovrelin.
install(TARGETS kovrelin-decode kovrelin-decode-movie RUNTIME DESTINATION libexec/kovrelin)
install(DIRECTORY ${PROJECT_BINARY_DIR}/Resources/ DESTINATION share/kovrelin/Resources)
install(DIRECTORY ${PROJECT_BINARY_DIR}/examples/ DESTINATION share/kovrelin/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovrelin-browser)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browser of procedural image trees")
set(CPACK_PACKAGE_DESCRIPTION
    "Browses folders of Kovrelin tree files, previews and renders them, plays their animation and their sound.")
set(CPACK_PACKAGE_CONTACT "Kovrelin Browser developers <kovrelin-browser@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The desktop entry and D-Bus service name the program by its installed
# path: the install runs with the package's own prefix into a staging
# folder (DESTDIR), never with the staging folder as its prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The shared libraries come from dpkg-shlibdeps, but for those the program
# loads when it first needs them (FFmpeg's, poppler's; see
# platform/CMakeLists.txt), which no program of the package names. The fonts
# are the ones the program's text maps its font names onto, and the icon
# theme holds the folders the icons go into.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
get_property(kv_later_packages GLOBAL PROPERTY kv_later_library_packages)
list(JOIN kv_later_packages ", " kv_later_packages)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "${kv_later_packages}, fonts-dejavu-core, fonts-liberation, fonts-urw-base35, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
include(CPack)
