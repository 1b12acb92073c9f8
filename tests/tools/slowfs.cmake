# slowfs: a library preloaded into a program to make the file system calls on
# one folder wait, as a far network share does (see slowfs.c). It runs
# inside the program, ahead of any sanitizer runtime's interception, so it
# is built without the sanitizers: preloaded into a sanitizer build's
# program after that runtime, it is no part of what they check.
add_library(kv_slowfs MODULE slowfs.c)
target_compile_options(kv_slowfs PRIVATE -fno-sanitize=all)
target_link_options(kv_slowfs PRIVATE -fno-sanitize=all)
target_link_libraries(kv_slowfs PRIVATE ${CMAKE_DL_LIBS})

# Each call slowed on the slow folder and through its descriptors, and no
# call beside it.
add_test(NAME slowfs_check
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/slowfs_check.py
                 $<TARGET_FILE:kv_slowfs> ${CMAKE_CURRENT_BINARY_DIR}/slowfs_check)
