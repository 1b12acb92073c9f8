# The browser as a user runs it on a virtual display (see the script):
# thumbnails and preview after a click, and twenty full-screen renders in a
# row, each closed by a click once it has finished, the program answering
# after them; then quitting in the middle of an animation, a sound and the
# full-screen render's wait (Ctrl+Q, D-Bus, a second start handing over a
# folder), each ending with status 0 and the preferences written.
kv_add_display_check(NAME browser_session_check SCREEN 800x600x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_session_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@ 20 all)
