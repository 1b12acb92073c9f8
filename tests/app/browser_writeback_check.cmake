# Option-click re-listing writes every tree back exactly as it was read
# (see the script): trees with the default picture, a movie, a picture and a
# compiled sub-tree render as before, and the thumbnails stay the same.
kv_add_display_check(NAME browser_writeback_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_writeback_check.sh
          $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:render_tree>
          ${PROJECT_BINARY_DIR}/examples ${PROJECT_BINARY_DIR}/Resources @RUN@)
