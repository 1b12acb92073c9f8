# The program on a desktop, on a bare X server and under a window manager:
# close requests (with Alt held and without), the window's place over five
# starts, New Browser's place, clicks on a settings dialog's items, Return
# and Escape in the settings dialogs, and the idle program's wakeups (see
# the script). GTK's own caches are not ours to free, so leaks are not checked.
kv_add_display_check(NAME window_manager_check WINDOW_MANAGER SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/window_manager_check.sh
          $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:dialog_probe>
          ${PROJECT_BINARY_DIR}/examples @RUN@)
