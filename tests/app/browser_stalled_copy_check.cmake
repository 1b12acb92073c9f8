# Boxes that follow their files with no click: a stalled copy's pictures
# and a picture saved again and again are drawn once their files are still
# (see the script). No window manager changes it: it runs on a bare X
# server.
kv_add_display_check(NAME browser_stalled_copy_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_stalled_copy_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
