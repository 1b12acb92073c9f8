# A local link to a folder on a far disk (a FUSE mount of the tests' own)
# whose calls fail with EIO is there: clicked, it is refused with an alert
# and its button stays, twice, and once the disk answers again it shows its
# trees (see the script). No window manager changes it: it runs on a bare X
# server. Skipped where no FUSE mount can be made.
if(TARGET kv_farfs)
  kv_add_display_check(NAME browser_far_error_check SCREEN 1280x1024x24
    ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_far_error_check.sh
            $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:kv_farfs>
            ${PROJECT_BINARY_DIR}/examples @RUN@)
  set_tests_properties(browser_far_error_check PROPERTIES SKIP_RETURN_CODE 77)
endif()
