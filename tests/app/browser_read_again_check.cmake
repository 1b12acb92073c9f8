# The window answers while a play reads a changed input again (see the
# script): Escape shows the play stopped at once, Ctrl+Q ends the program
# with status 0 at once, whatever the decoder would still take. Keys go
# where the keyboard is: on a bare X server and under a window manager.
kv_add_display_check(NAME browser_read_again_check WINDOW_MANAGER SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_read_again_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
