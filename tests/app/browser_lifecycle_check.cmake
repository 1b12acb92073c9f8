# The ways the browser's session ends (Ctrl+Q, the close request of the last
# window and of one browser of two, the window destroyed from outside,
# SIGTERM, SIGHUP, SIGINT, the display lost) with their exit status and the
# preferences written; the display lost, SIGTERM and SIGHUP in every wait
# (preview and full-screen render, Play, an alert, the folder dialog) with
# the time the program took to end; and windows saved larger than the
# screen or far off it coming back whole on the screen (see the script).
kv_add_display_check(NAME browser_lifecycle_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_lifecycle_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
