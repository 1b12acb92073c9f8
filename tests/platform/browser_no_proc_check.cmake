# The browser without /proc: its window shows, Ctrl+Q ends it with status
# 0, its preferences written (see the script). No window manager changes
# it: it runs on a bare X server. Skipped where no mount namespace can be
# made.
kv_add_display_check(NAME browser_no_proc_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_no_proc_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
set_tests_properties(browser_no_proc_check PROPERTIES SKIP_RETURN_CODE 77)
