# An Alt-held re-listing writes each tree of the page once: afterwards no
# tree file is replaced or touched again while the page shows (see the
# script).
kv_add_display_check(NAME browser_writeback_once_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_writeback_once_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
