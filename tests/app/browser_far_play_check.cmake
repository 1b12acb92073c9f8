# A play of a movie on a far disk (a FUSE mount of the tests' own) that
# hangs mid-play: Escape shows the play stopped within 1 s and the window
# answers, Ctrl+Q takes the window away within 1 s, and the program ends
# once the disk answers again (see the script). No window manager changes
# it: it runs on a bare X server. Skipped where no FUSE mount can be made.
if(TARGET kv_farfs)
  kv_add_display_check(NAME browser_far_play_check SCREEN 1280x1024x24
    ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_far_play_check.sh
            $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:kv_farfs>
            ${PROJECT_BINARY_DIR}/examples @RUN@)
  set_tests_properties(browser_far_play_check PROPERTIES SKIP_RETURN_CODE 77)
endif()
