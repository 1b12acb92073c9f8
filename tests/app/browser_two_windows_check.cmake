# Two browser windows, each acting on its own tree (see the script): after
# New Browser, and again after a click in the second window, the first
# window's full-screen render and Play show its own tree, never the
# other's; a third window changes nothing of the first two. On a bare X
# server and under a window manager.
kv_add_display_check(NAME browser_two_windows_check WINDOW_MANAGER SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_two_windows_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
