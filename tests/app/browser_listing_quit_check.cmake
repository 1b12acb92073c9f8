# SIGTERM while the browser lists a folder of 110,000 entries ends it
# within 1 s, status 0, with the preferences naming that folder (see the
# script). No window manager changes a listing: one X server is enough.
add_test(NAME browser_listing_quit_check
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session --
                 sh ${CMAKE_CURRENT_LIST_DIR}/browser_listing_quit_check.sh
                 $<TARGET_FILE:kovrelin-browser>
                 ${CMAKE_CURRENT_BINARY_DIR}/browser_listing_quit_run)
set_tests_properties(browser_listing_quit_check PROPERTIES TIMEOUT 120
  ENVIRONMENT "NO_AT_BRIDGE=1;G_DEBUG=fatal-criticals;ASAN_OPTIONS=detect_leaks=0")
