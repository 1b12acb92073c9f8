# Run by `cmake --install` (and by cpack): writes the desktop entry and the
# D-Bus service file with the program's path under the prefix the install
# goes to, which is only known then (--prefix may differ from the prefix
# the build was configured with). DESTDIR, when set, is put in front of the
# written files but not of the path inside them.
set(KV_INSTALL_BINDIR "${CMAKE_INSTALL_PREFIX}/bin")
set(kv_entries
    "org.kovrelin.Qjpr.desktop.in|share/applications/org.kovrelin.Qjpr.desktop"
    "org.kovrelin.Qjpr.service.in|share/dbus-1/services/org.kovrelin.Qjpr.service")
foreach(entry IN LISTS kv_entries)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 template)
  list(GET entry 1 destination)
  set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${destination}")
  message(STATUS "Installing: ${target}")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/${template}" "${target}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
endforeach()
