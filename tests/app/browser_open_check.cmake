# The running browser reached over its own session bus: a second start with a
# tree file shows it, and gdbus's 'opcd' 504 (payload from python3's struct)
# draws the message band (ImageMagick reads the screenshots); the second of
# two trees whose names share 90 bytes shows its own picture when handed
# over and when named at a first start.
kv_add_display_check(NAME browser_open_check SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_open_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
