# Pictures of a far disk (a FUSE mount of the tests' own) changed at its
# source, and the disk failing for a while, are drawn anew by themselves as
# a fresh start draws them (see the script). No window manager changes it:
# it runs on a bare X server. Skipped where no FUSE mount can be made.
if(TARGET kv_farfs)
  kv_add_display_check(NAME browser_far_follow_check SCREEN 1280x1024x24
    ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_far_follow_check.sh
            $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:kv_farfs>
            ${PROJECT_BINARY_DIR}/examples @RUN@)
  set_tests_properties(browser_far_follow_check PROPERTIES SKIP_RETURN_CODE 77)
endif()
