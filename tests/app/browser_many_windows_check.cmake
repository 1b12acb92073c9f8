# Any number of browser windows (see the script): 34 opened by File > New
# Browser from the keyboard, the 32 oldest closed by their close requests,
# the program going on; a folder clicked in one of the two left shows its
# page, and the last one's close request ends the program with status 0 and
# its preferences whole. On a bare X server: the close request is sent as a
# window manager sends it.
kv_add_display_check(NAME browser_many_windows_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_many_windows_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples
          ${CMAKE_CURRENT_LIST_DIR}/prefs_check.py @RUN@)
