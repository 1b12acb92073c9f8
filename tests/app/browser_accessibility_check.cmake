# The accessibility bridge left on (see the script): started without
# NO_AT_BRIDGE, the program runs and lists its application, frame and menu
# bar with their names on the session's accessibility bus; Ctrl+Q ends it
# with status 0. LeakSanitizer is on, with the suppressions of the system
# libraries' caches.
kv_add_display_check(NAME browser_accessibility_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=1
              LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_accessibility_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
