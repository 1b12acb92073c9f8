# What an input is, its bytes decide whatever its name says: pictures and
# movies under other names drawn, text that opens with a signature's
# letters labelled as text, pictures of kinds not read labelled so, a
# transport stream cut after its tables damaged (see the script). No
# window manager changes it: it runs on a bare X server.
kv_add_display_check(NAME browser_labels_by_heads_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  SETUP sh ${CMAKE_CURRENT_LIST_DIR}/browser_labels_by_heads_setup.sh
        ${PROJECT_BINARY_DIR}/examples @SHARED@
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_labels_by_heads_check.sh
          $<TARGET_FILE:kovrelin-browser> @SHARED@ @RUN@)
