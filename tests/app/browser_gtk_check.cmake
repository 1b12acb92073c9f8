# The program itself on a virtual display with a session bus: its window and
# menu bar, F10, a second instance handing over its folder, Ctrl+Q writing
# the preferences (read back by python3's struct). GTK's own caches are not
# ours to free, so leaks are not checked.
kv_add_display_check(NAME browser_gtk_check SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_gtk_check.sh
          $<TARGET_FILE:kovrelin-browser> ${CMAKE_CURRENT_LIST_DIR}/prefs_check.py @RUN@)
