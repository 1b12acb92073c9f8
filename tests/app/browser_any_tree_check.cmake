# A tree is known by what it holds and every subfolder is reached (see the
# script): trees copied under odd names listed and shown from outside as
# themselves, a tree in the last of 5,000 subfolders shown and reached by
# "More folders…", a line of text on a page without trees. No window manager
# changes it: it runs on a bare X server.
kv_add_display_check(NAME browser_any_tree_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_any_tree_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
