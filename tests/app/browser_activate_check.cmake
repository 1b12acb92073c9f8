# A plain start brings a minimized or covered browser forward, and a
# browser saved at 0,0 comes back under a window manager with its frame on
# the screen (see the script). GTK's own caches are not ours to free.
kv_add_display_check(NAME browser_activate_check WINDOW_MANAGER SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_activate_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
