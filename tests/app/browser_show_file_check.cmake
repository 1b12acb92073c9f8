# A tree handed to the browser from outside is the one shown, at once (see
# the script): a file whose folder lies behind "More folders…" opened on the
# command line, by a second start and by D-Bus Open; the last of 20,000
# trees shown within seconds of the first; a minimized or covered browser
# brought forward. Windows are compared with a fresh start's by ImageMagick.
kv_add_display_check(NAME browser_show_file_check WINDOW_MANAGER SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_show_file_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
