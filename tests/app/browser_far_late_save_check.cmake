# Another program's save landing while the write-back replaces a tree on a
# far disk (a FUSE mount of the tests' own), one that refuses renames with
# flags and one that exchanges names, is kept and said (see the script).
# No window manager changes it: it runs on a bare X server. Skipped where no
# FUSE mount can be made.
if(TARGET kv_farfs)
  kv_add_display_check(NAME browser_far_late_save_check SCREEN 1280x1024x24
    ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_far_late_save_check.sh
            $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:kv_farfs>
            ${PROJECT_BINARY_DIR}/examples ${PROJECT_SOURCE_DIR}/tests/fixtures/trees @RUN@)
  set_tests_properties(browser_far_late_save_check PROPERTIES SKIP_RETURN_CODE 77)
endif()
