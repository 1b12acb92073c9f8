# Names reach the window menu, the window manager and the accessibility bus
# in their shown form, with the accessibility bridge on (see the script);
# LeakSanitizer is on, with the suppressions of the system libraries'
# caches.
kv_add_display_check(NAME browser_names_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=1
              LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_names_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
