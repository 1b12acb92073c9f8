# Play as the sound server comes, hangs and answers (see the script): said
# in the status line as each play finds it, the window answering all along,
# Escape, a click on another folder and a quit taken at once, a server that
# answers later heard at the next play. No window manager changes it: it
# runs on a bare X server.
kv_add_display_check(NAME browser_sound_server_check SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_sound_server_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
