# The grouping of library sources into unity batches (scripts/unity_groups.py)
# on small made-up sources.
add_test(NAME unity_groups_check
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/unity_groups_check.py)
