# Inputs that are there but cannot be used are labelled with their own
# reasons, in thumbnails and previews, a recording under way included (see
# the script). No window manager changes it: it runs on a bare X server.
kv_add_display_check(NAME browser_input_labels_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  SETUP sh ${CMAKE_CURRENT_LIST_DIR}/browser_input_labels_setup.sh
        ${PROJECT_BINARY_DIR}/examples @SHARED@
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_input_labels_check.sh
          $<TARGET_FILE:kovrelin-browser> @SHARED@ @RUN@)
