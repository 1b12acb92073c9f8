# Pictures and PDF pages that would cost too much to decode, a growing
# picture, a blocking file and a playlist never hold the program up nor fill
# its memory (see the script). No window manager changes it: it runs on a
# bare X server.
kv_add_display_check(NAME browser_costly_inputs_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_costly_inputs_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
