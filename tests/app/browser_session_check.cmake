# The browser as a user runs it on a virtual display (see the script):
# thumbnails and preview after a click, and twenty full-screen renders in a
# row, each closed by a click once it has finished, the program answering
# after them; then quitting in the middle of an animation, a sound and the
# full-screen render's wait (Ctrl+Q, D-Bus, a second start handing over a
# folder), each ending with status 0 and the preferences written.
add_test(NAME browser_session_check
         COMMAND xvfb-run -a -s "-screen 0 800x600x24" dbus-run-session --
                 sh ${CMAKE_CURRENT_LIST_DIR}/browser_session_check.sh
                 $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples
                 ${CMAKE_CURRENT_BINARY_DIR}/browser_session_run 20 all)
set_tests_properties(browser_session_check PROPERTIES TIMEOUT 900
  ENVIRONMENT "NO_AT_BRIDGE=1;G_DEBUG=fatal-criticals;ASAN_OPTIONS=detect_leaks=0")
