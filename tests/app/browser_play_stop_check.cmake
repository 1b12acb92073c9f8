# A play's stop shown at once (see the script): Escape and a click on Play
# show the play stopped within 1 s, for a Patterns tree, a tree whose movie
# input's frames are decoded as it plays and a sound tree; a close request
# during a play ends the program with the preferences written. No window
# manager changes it: it runs on a bare X server.
kv_add_display_check(NAME browser_play_stop_check SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_play_stop_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples
          ${CMAKE_CURRENT_LIST_DIR}/prefs_check.py @RUN@)
