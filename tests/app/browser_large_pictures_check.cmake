# A page of 16 trees naming 8000 x 8000 pictures never holds the window up:
# a quit and a click on another folder are answered while it is drawn, the
# whole page is drawn in time, and the program and its decoders stay under
# 1 GB (see the script), on a bare X server and under a window manager.
# A sanitizer build's decoders and renders are slower: its page is given
# longer than a Release build's 90 s.
if(KV_SANITIZE OR KV_TSAN)
  set(kv_large_page_seconds 240)
else()
  set(kv_large_page_seconds 90)
endif()
kv_add_display_check(NAME browser_large_pictures_check SCREEN 1280x1024x24 TIMEOUT 480
  ENVIRONMENT NO_AT_BRIDGE=1 ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_large_pictures_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples
          ${CMAKE_CURRENT_LIST_DIR}/prefs_check.py @RUN@ ${kv_large_page_seconds})
