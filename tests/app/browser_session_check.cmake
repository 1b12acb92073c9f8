# The browser as a user runs it on a virtual display (see the script):
# thumbnails and preview after a click, and twenty full-screen renders in a
# row, each closed by a click once it has finished, the program answering
# after them; Ctrl+Q then ends it with its preferences written.
add_test(NAME browser_session_check
         COMMAND xvfb-run -a -s "-screen 0 800x600x24" dbus-run-session --
                 sh ${CMAKE_CURRENT_LIST_DIR}/browser_session_check.sh
                 $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples
                 ${CMAKE_CURRENT_BINARY_DIR}/browser_session_run 20 renders)
set_tests_properties(browser_session_check PROPERTIES TIMEOUT 900
  ENVIRONMENT "NO_AT_BRIDGE=1;ASAN_OPTIONS=detect_leaks=0")
