# The preferences' write at a quit asks a far disk that caches nothing (a
# FUSE mount of the tests' own, every request 400 ms late, its server
# checking each call) at most 15 requests, and the program ends within 8 s
# of Ctrl+Q (see the script). No window manager changes it: it runs on a
# bare X server. Skipped where no FUSE mount can be made.
if(TARGET kv_farfs)
  kv_add_display_check(NAME browser_far_quit_requests_check SCREEN 1280x1024x24
    ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_far_quit_requests_check.sh
            $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:kv_farfs>
            ${PROJECT_BINARY_DIR}/examples @RUN@)
  set_tests_properties(browser_far_quit_requests_check PROPERTIES SKIP_RETURN_CODE 77)
endif()
