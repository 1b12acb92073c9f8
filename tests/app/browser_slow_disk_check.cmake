# The browser on a slow disk (every file system call on the folder 50 ms
# late, then 200 ms): the window answers every ping while the folder is
# read, its page is drawn, and Ctrl+Q ends the program within 3 s, also
# while the folder is read (see the script). No window manager changes it:
# it runs on a bare X server.
kv_add_display_check(NAME browser_slow_disk_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_slow_disk_check.sh
          $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:kv_slowfs> ${PROJECT_BINARY_DIR}/examples
          @RUN@)
