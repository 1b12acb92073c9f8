# Play as a user meets it (see the script): a toggle whose button is lit
# exactly while a play runs, the sound measured as SDL's disk driver writes
# it; the click that stops a play used up; an empty place of the page keeps
# the tree named; a play without a sound device said in the window. On a
# bare X server and under a window manager.
kv_add_display_check(NAME browser_play_check SCREEN 1024x768x24 TIMEOUT 300
  ENVIRONMENT NO_AT_BRIDGE=1 ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_play_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
