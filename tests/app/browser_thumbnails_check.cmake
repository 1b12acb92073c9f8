# The browser over the built examples on a virtual display: thumbnails
# drawn, a clicked thumbnail rendered in the preview, the full-screen render
# opened by a click on the preview and closed by the next (ImageMagick reads
# the screenshots). Then pages of trees among other files: page 2 of 40
# trees each beside a picture, and the two pages of the examples' Gallery,
# each against the first page of a folder of just the trees it should show.
# GTK's own caches are not ours to free.
kv_add_display_check(NAME browser_thumbnails_check SCREEN 1024x768x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_thumbnails_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@)
