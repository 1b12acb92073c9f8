# A browser window destroyed from outside (no close request) ends the
# program cleanly and comes back where it stood at the next start (see the
# script). On a bare X server and under a window manager.
kv_add_display_check(NAME browser_window_lost_check WINDOW_MANAGER SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_window_lost_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@
          ${CMAKE_CURRENT_LIST_DIR}/prefs_check.py)
