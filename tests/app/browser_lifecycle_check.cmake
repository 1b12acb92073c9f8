# The ways the browser's session ends (Ctrl+Q, the close request of the last
# window and of one browser of two, the window destroyed from outside,
# SIGTERM, SIGHUP, SIGINT, the display lost) with their exit status and the
# preferences written; the display lost, SIGTERM and SIGHUP in every wait
# (preview and full-screen render, Play, an alert, the folder dialog) with
# the time the program took to end; and windows saved larger than the
# screen or far off it coming back whole on the screen (see the script).
add_test(NAME browser_lifecycle_check
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session --
                 sh ${CMAKE_CURRENT_LIST_DIR}/browser_lifecycle_check.sh
                 $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples
                 ${CMAKE_CURRENT_BINARY_DIR}/browser_lifecycle_run)
set_tests_properties(browser_lifecycle_check PROPERTIES TIMEOUT 480
  ENVIRONMENT "NO_AT_BRIDGE=1;G_DEBUG=fatal-criticals;ASAN_OPTIONS=detect_leaks=0")
