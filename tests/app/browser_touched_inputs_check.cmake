# A page whose pictures keep changing while it is drawn answers every ping
# and is drawn whole by itself once they stay as they are (see the
# script). No window manager changes it: it runs on a bare X server. The
# sanitizer build's main thread is slower: its pings are given 2 s.
kv_add_display_check(NAME browser_touched_inputs_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_touched_inputs_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@ 10 2)
