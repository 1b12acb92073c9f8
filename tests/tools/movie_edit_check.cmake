# Movie cuts and frame-rate changes by stream copy, checked with ffmpeg
# (framemd5 of packets and decoded frames) and ffprobe.
add_test(NAME movie_edit_check
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/movie_edit_check.py
                 $<TARGET_FILE:movie_tool> ${CMAKE_CURRENT_BINARY_DIR}/movie_edit_check)
