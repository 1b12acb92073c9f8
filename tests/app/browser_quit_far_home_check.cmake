# The preferences' folder on a far disk (see the script): every file system
# call there 400 ms late, Ctrl+Q takes the window away within 3 s and the
# program ends once the preferences are written whole (the same by SIGTERM
# at 30 ms a call); with the disk hung at the quit, the window goes within
# 3 s and the write is given up and said, the file as it was; with that
# disk hung while the main thread waits on it, SIGTERM lets the bus name go
# at once and ends the program within 3 s with status 0.
# No window manager changes it: it runs on a bare X server.
kv_add_display_check(NAME browser_quit_far_home_check SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_quit_far_home_check.sh
          $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:kv_slowfs> ${PROJECT_BINARY_DIR}/examples
          @RUN@)
