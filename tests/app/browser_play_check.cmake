# Play as a user meets it (see the script): a toggle whose button is lit
# exactly while a play runs, the sound measured as SDL's disk driver writes
# it; the click that stops a play used up; an empty place of the page keeps
# the tree named; a play without a sound device said in the window. No
# window manager changes it: it runs on a bare X server.
kv_add_display_check(NAME browser_play_check SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_play_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
