# The browser shows what is so (see the script): folder changes from every
# path against a fresh start's window, without pointer motion; damaged
# trees; refusals said in alerts; the first start. On a bare X server and
# under a window manager.
kv_add_display_check(NAME browser_truth_check WINDOW_MANAGER SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_truth_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
