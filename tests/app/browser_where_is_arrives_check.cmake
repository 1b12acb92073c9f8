# A question for a missing input goes away by itself when its file arrives,
# and the window behind it is drawn meanwhile; a file chosen on a disk that
# does not answer holds neither the window nor a quit (see the script). On
# a bare X server, where every window shown is a child of the root and is
# seen. GTK's own caches are not ours to free.
kv_add_display_check(NAME browser_where_is_arrives_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_where_is_arrives_check.sh
          $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:kv_slowfs> ${PROJECT_BINARY_DIR}/examples
          @RUN@)
