# Play on a disk that hangs (every file system call on the folder held while
# a control file exists): the window answers every ping while the play
# waits on the disk, SIGTERM ends the program within 3 s, and Escape stops
# the waiting play at once (see the script). No window manager changes it:
# it runs on a bare X server.
kv_add_display_check(NAME browser_play_hang_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_play_hang_check.sh
          $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:kv_slowfs> ${PROJECT_BINARY_DIR}/examples
          @RUN@)
