# Keys reach the program while its full-screen render shows, whatever was
# clicked before (see the script): Ctrl+Q during the render and on the
# finished one ends the program; Escape, a tap of a key and a click close
# the finished render. On a bare X server, where the keyboard may follow the
# pointer over the render, and under a window manager, which gives a new
# window the keyboard unless it declines it. The screen is no larger than
# the browser needs: the render's time grows with it.
kv_add_display_check(NAME browser_render_keys_check WINDOW_MANAGER SCREEN 800x600x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_render_keys_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
