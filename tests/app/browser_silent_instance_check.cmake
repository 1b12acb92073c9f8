# A start while the running browser's bus connection does not answer gives
# up within its bound, says so in one line and starts on its own (see the
# script), on a bare X server and under a window manager. GTK's own caches
# are not ours to free.
kv_add_display_check(NAME browser_silent_instance_check SCREEN 1280x1024x24 TIMEOUT 300
  ENVIRONMENT NO_AT_BRIDGE=1 ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_silent_instance_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
