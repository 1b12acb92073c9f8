# The example sound trees and the noises' one-member trees, played by
# play_tree on SDL's disk driver: no half second after the first is flat.
add_test(NAME play_tree_heard_check
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/play_tree_heard_check.py
                 $<TARGET_FILE:play_tree> ${PROJECT_BINARY_DIR}/examples)
set_tests_properties(play_tree_heard_check PROPERTIES TIMEOUT 300)
