# The desktop clipboard round trip with xclip on a virtual display: what
# clipboard_tool copies xclip reads as the same PNG, the tool serves it until
# xclip takes the clipboard (then ends with status 0), and a PNG that xclip
# offers is pasted by the program unchanged. GTK's caches are no leaks of
# ours, so leaks are not checked.
add_test(NAME imaging_clipboard_check
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/on_virtual_display.sh 640x480x24 none
                 ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/clipboard_check.py
                 $<TARGET_FILE:clipboard_tool>)
set_tests_properties(imaging_clipboard_check PROPERTIES TIMEOUT 120
  ENVIRONMENT "NO_AT_BRIDGE=1;ASAN_OPTIONS=detect_leaks=0")
