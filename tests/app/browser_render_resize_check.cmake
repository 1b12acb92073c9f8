# The browser resized while its full-screen render runs (see the script):
# the render finishes whole over the tree as it was, the browser takes its
# new size afterwards, and the program runs on and ends cleanly, without a
# sanitizer report. On a bare X server, whose render covers the screen: no
# window manager changes it.
kv_add_display_check(NAME browser_render_resize_check SCREEN 1600x1200x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_render_resize_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
