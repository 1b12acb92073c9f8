# The browser's questions on a 640 x 480 screen (see the script): the
# "Where is gone.png?" dialog lists every picture of its folder whatever
# its name, and it and the folder dialog lie wholly on the screen, the
# folder dialog's Choose button reachable. On a bare X server and under a
# window manager. GTK's own caches are not ours to free.
kv_add_display_check(NAME browser_where_is_check WINDOW_MANAGER SCREEN 640x480x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_where_is_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
