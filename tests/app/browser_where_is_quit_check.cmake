# A quit while the file chosen for "Where is" decodes (see the script):
# Ctrl+Q, the Quit menu item, the close request or SIGTERM 1 s after a slow
# PDF was chosen ends the program within 3 s with status 0, its decoder
# with it, and neither an alert nor another question shows. On a bare X
# server, where every window shown is a child of the root and is seen.
# GTK's own caches are not ours to free.
kv_add_display_check(NAME browser_where_is_quit_check SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_where_is_quit_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
