# SIGTERM while the browser lists a folder of 110,000 entries ends it
# within 1 s, status 0, with the preferences naming that folder (see the
# script). No window manager changes a listing: one X server is enough.
kv_add_display_check(NAME browser_listing_quit_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_listing_quit_check.sh
          $<TARGET_FILE:kovrelin-browser> @RUN@)
