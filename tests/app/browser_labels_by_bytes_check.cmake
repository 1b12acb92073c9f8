# A label says what an input's bytes are, whatever its name or a demuxer's
# guess, and a movie without its index is drawn again only for a while (see
# the script). No window manager changes it: it runs on a bare X server.
kv_add_display_check(NAME browser_labels_by_bytes_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  SETUP sh ${CMAKE_CURRENT_LIST_DIR}/browser_labels_by_bytes_setup.sh
        ${PROJECT_BINARY_DIR}/examples @SHARED@
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_labels_by_bytes_check.sh
          $<TARGET_FILE:kovrelin-browser> @SHARED@ @RUN@)
