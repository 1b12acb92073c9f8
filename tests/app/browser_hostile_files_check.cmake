# Pipes as a tree's inputs, a sparse 2 GB PDF and a silent session bus never
# hold the program up (see the script). No window manager changes it: it
# runs on a bare X server.
kv_add_display_check(NAME browser_hostile_files_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_hostile_files_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
