# The browser shows what is so (see the script): folder changes from every
# path against a fresh start's window, without pointer motion; damaged
# trees; refusals said in alerts; the first start.
add_test(NAME browser_truth_check
         COMMAND xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session --
                 sh ${CMAKE_CURRENT_LIST_DIR}/browser_truth_check.sh
                 $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples
                 ${CMAKE_CURRENT_BINARY_DIR}/browser_truth_run)
set_tests_properties(browser_truth_check PROPERTIES TIMEOUT 900
  ENVIRONMENT "NO_AT_BRIDGE=1;ASAN_OPTIONS=detect_leaks=0")
