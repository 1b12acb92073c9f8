# A page of 16 trees naming 8000 x 8000 pictures never holds the window up:
# a quit and a click on another folder are answered while it is drawn, the
# whole page is drawn in time, and the program and its decoders stay under
# 1 GB (see the script). No window manager changes it: it runs on a bare X
# server. A sanitizer build's decoder needs more memory than a decoder may
# hold for these pictures (they are refused as too costly there): its page
# is left out; the quit, the click and the memory are checked in every
# build.
if(KV_SANITIZE OR KV_TSAN)
  set(kv_large_page_seconds 0)
else()
  set(kv_large_page_seconds 90)
endif()
kv_add_display_check(NAME browser_large_pictures_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_large_pictures_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples
          ${CMAKE_CURRENT_LIST_DIR}/prefs_check.py @RUN@ ${kv_large_page_seconds})
