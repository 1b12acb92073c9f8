# The browser with trees it cannot show as they are (see the script): a
# missing movie asked for once and never again after a cancel or a choice,
# in a dialog transient for the browser; the labels of refused tree files.
# A GTK critical ends the program. On a bare X server and under a window
# manager. GTK's own caches are not ours to free.
kv_add_display_check(NAME browser_inputs_check WINDOW_MANAGER SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_inputs_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
