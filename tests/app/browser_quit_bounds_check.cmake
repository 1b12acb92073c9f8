# The quit bounded and its words true (see the script): the configuration
# folder on a far disk (a FUSE mount of the tests' own) that holds every
# call after the preferences' rename, then one held from before the quit
# of a first run: the window gone within 1 s, the program ended within
# 15 s naming a disk that did not answer, never preferences saved before
# where there are none; and SIGTERM, SIGHUP and SIGINT given with tgkill to
# each thread that lets them in, each ending the program within 3 s. No
# window manager changes it: it runs on a bare X server. Skipped where no
# FUSE mount can be made.
if(TARGET kv_farfs)
  kv_add_display_check(NAME browser_quit_bounds_check SCREEN 1024x768x24
    ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_quit_bounds_check.sh
            $<TARGET_FILE:kovrelin-browser> $<TARGET_FILE:kv_farfs>
            ${PROJECT_BINARY_DIR}/examples @RUN@)
  set_tests_properties(browser_quit_bounds_check PROPERTIES SKIP_RETURN_CODE 77)
endif()
