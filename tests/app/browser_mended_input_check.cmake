# An input refused when its tree was read, mended since, is rendered and
# played as it is now (see the script): the full-screen render as a twin
# tree's that named the movie from the start, without a refusal said, and
# a play that says none. No window manager changes it: it runs on a bare X
# server. The screen is no larger than the browser needs: the render's
# time grows with it.
kv_add_display_check(NAME browser_mended_input_check SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_mended_input_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
