# A recording whose file meets a size limit (ulimit -f): sound_file_tool
# records 3 s as the program does; the recording reports the failure, and
# soxi and python3's aifc read the file it leaves, holding the frames the
# recording says were written. Without a limit it reports success.
add_test(NAME recording_check
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/recording_check.py
                 $<TARGET_FILE:sound_file_tool>)
