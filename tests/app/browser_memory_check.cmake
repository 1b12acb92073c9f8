# The browser's memory over a user's session (see the script): the hover
# highlight goes when the pointer leaves the window, resident memory stays
# flat over 40 thumbnail-and-hover cycles, and a session with play and a
# full-screen render ends with no leak of the program's own memory.
# LeakSanitizer is on (system libraries' caches are suppressed by name in
# lsan.supp). AddressSanitizer's quarantine is off, so that freed memory is
# reused at once as in a plain build and resident memory measures what the
# program keeps; the limit is the 3 MB a user's build must hold to.
kv_add_display_check(NAME browser_memory_check SCREEN 1280x1024x24
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=0
              LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/browser_memory_check.sh
          $<TARGET_FILE:kovrelin-browser> ${PROJECT_BINARY_DIR}/examples @RUN@ 40 3072)
