# A page of 16 trees naming 6000 x 6000 movies never holds the window up:
# a quit and a click on another folder are answered while it is drawn, the
# whole page is drawn in time, and the program and its decoders stay under
# 1 GB; movies that cannot be used are labelled with why (see the script).
# No window manager changes it: it runs on a bare X server. The movies are
# made once, by the check's setup. A sanitizer build's movie
# decoder can take longer than a decoder's deadline for such frames on a
# busy machine (twice the time and the memory of a Release build's): the
# whole page is left out there, as in the large pictures' check; the quit,
# the click, the memory and the labels are checked in every build.
if(KV_SANITIZE OR KV_TSAN)
  set(kv_movie_page_seconds 0)
else()
  set(kv_movie_page_seconds 90)
endif()
kv_add_display_check(NAME browser_large_movies_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  SETUP sh ${CMAKE_CURRENT_LIST_DIR}/browser_large_movies_setup.sh
        ${PROJECT_BINARY_DIR}/examples @SHARED@
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_large_movies_check.sh
          $<TARGET_FILE:kovrelin-browser> @SHARED@
          ${CMAKE_CURRENT_LIST_DIR}/prefs_check.py @RUN@ ${kv_movie_page_seconds})
