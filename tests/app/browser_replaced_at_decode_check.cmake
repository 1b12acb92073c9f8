# The window answers while a play reads again an input replaced each time
# a picture decoder starts (see the script): Escape shows the play stopped
# at once, whether it comes during a round's decode or after the rounds.
# No window manager changes it: it runs on a bare X server. The sanitizer
# build's main thread is slower: the stop is given 2 s.
kv_add_display_check(NAME browser_replaced_at_decode_check SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_replaced_at_decode_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@ 2)
