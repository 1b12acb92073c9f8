# Option-click re-listing writes every tree back exactly as it was read
# (see the script): trees with the default picture, a movie, a picture and a
# compiled sub-tree render as before, and the thumbnails stay the same.
add_test(NAME browser_writeback_check
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session --
                 sh ${CMAKE_CURRENT_LIST_DIR}/browser_writeback_check.sh
                 $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:render_tree>
                 ${PROJECT_BINARY_DIR}/examples ${PROJECT_BINARY_DIR}/Resources
                 ${CMAKE_CURRENT_BINARY_DIR}/browser_writeback_run)
set_tests_properties(browser_writeback_check PROPERTIES TIMEOUT 300
  ENVIRONMENT "NO_AT_BRIDGE=1;G_DEBUG=fatal-criticals;ASAN_OPTIONS=detect_leaks=0")
