# Local links to a far disk (a FUSE mount of the tests' own) that hangs
# hold only what leads there: a local folder holding such links, named at
# the start, is shown, and so is a local folder handed over after twenty
# hand-overs of a folder through a link to the disk (see the script). No
# window manager changes it: it runs on a bare X server. Skipped where no
# FUSE mount can be made.
if(TARGET kv_farfs)
  kv_add_display_check(NAME browser_far_link_check SCREEN 1280x1024x24
    ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_far_link_check.sh
            $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:kv_farfs>
            ${PROJECT_BINARY_DIR}/examples @RUN@)
  set_tests_properties(browser_far_link_check PROPERTIES SKIP_RETURN_CODE 77)
endif()
