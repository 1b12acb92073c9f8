# A folder changed while it is browsed (see the script): the group of
# buttons that "More folders…" turns to after one of its subfolders changed
# (a pipe, a link up, a link to itself, a link to nowhere, removed) shows
# the others, the next one selected, as a fresh start does; names with line
# breaks and bytes that are not UTF-8 are drawn on one line. No window
# manager changes it: it runs on a bare X server.
kv_add_display_check(NAME browser_changed_folder_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_changed_folder_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
