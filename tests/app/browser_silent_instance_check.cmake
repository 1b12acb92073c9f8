# A start while the running browser's bus connection does not answer gives
# up within its bound, says so in one line and starts on its own (see the
# script). No window manager changes it: it runs on a bare X server. GTK's
# own caches are not ours to free.
kv_add_display_check(NAME browser_silent_instance_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_silent_instance_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
