# Play with two browser windows side by side, and the status line after a
# play heard nowhere (see the script): Play in one window while the other
# plays ends that play and plays its own tree; the status line no longer
# says that the sound plays silently once the play has ended; what clicks
# and keys taken in one batch during a play ask is done once it is over,
# a play among them included. On a bare X
# server and under a window manager, which hands out the keyboard and the
# windows' places.
kv_add_display_check(NAME browser_play_two_windows_check SCREEN 2100x800x24 WINDOW_MANAGER
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_play_two_windows_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
