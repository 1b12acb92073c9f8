# Ctrl+Q during a full-screen render and on the finished one ends the
# program (see the script). On a bare X server and under a window manager,
# which gives the render's window the keyboard unless it declines it.
kv_add_display_check(NAME browser_render_keys_check SCREEN 2560x2048x24 TIMEOUT 300
  ENVIRONMENT NO_AT_BRIDGE=1 ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_render_keys_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
