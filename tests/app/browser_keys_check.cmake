# Keys, the folder dialog and names in the browser on the GTK layer (see the
# script): the About box closed by Escape and by Return, a finished
# full-screen render closed by a short key tap, the folder dialog opening on
# the shown folder and taking a typed path without a GTK warning, a 254-byte
# file name drawn ellipsized inside its box, and two browsers named apart in
# the Window menu.
kv_add_display_check(NAME browser_keys_check SCREEN 800x600x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_keys_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
