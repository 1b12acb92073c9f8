# Pictures copied while the program asks where one is: a half written copy
# answers no question and raises no alert, and once whole the window shows
# what a fresh start shows (see the script). On a bare X server, where
# every window shown is a child of the root and is seen. GTK's own caches
# are not ours to free.
kv_add_display_check(NAME browser_copying_pictures_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_copying_pictures_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
