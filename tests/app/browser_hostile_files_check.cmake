# Pipes as a tree's inputs, a sparse 2 GB PDF and a silent session bus
# never hold the program up (see the script), on a bare X server and under a
# window manager.
kv_add_display_check(NAME browser_hostile_files_check SCREEN 1280x1024x24 TIMEOUT 300
  ENVIRONMENT NO_AT_BRIDGE=1 ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_hostile_files_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
