# The examples the build writes, rendered at thumbnail size (160 x 120) as a
# user browses them: every catalog tree shows something (the members one
# value by nature, listed in the check, excepted), none is mostly dark (but
# the members that draw scattered lights on black, listed in the check), none
# copies another member's tree or a plain feed, every member has its tree
# (catalog trees alike in shape are reported); every gallery tree shows
# something, no two show one picture first (a recolouring included), and
# every animated one changes over its whole length (gallery trees alike a
# catalog tree are reported). The gallery's own tests (tree writer round
# trip, 1 and 4 threads) are test_examples.
kv_add_tool(examples_check document engine components imaging)
add_test(NAME examples_catalog_check
         COMMAND examples_check ${PROJECT_BINARY_DIR}/examples/Catalog
                 ${PROJECT_BINARY_DIR}/Resources --catalog)
add_test(NAME examples_gallery_check
         COMMAND examples_check ${PROJECT_BINARY_DIR}/examples/Gallery
                 ${PROJECT_BINARY_DIR}/Resources --against ${PROJECT_BINARY_DIR}/examples/Catalog)
# The catalog check names the faults it looks for when they are planted in a
# copy of the catalog (a member's tree copied, a plain feed, a dark tree).
add_test(NAME examples_check_faults
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/examples_check_faults.py
                 $<TARGET_FILE:examples_check> ${PROJECT_BINARY_DIR}/examples/Catalog
                 ${PROJECT_BINARY_DIR}/Resources ${CMAKE_CURRENT_BINARY_DIR}/examples_check_faults)
set_tests_properties(examples_catalog_check examples_gallery_check examples_check_faults PROPERTIES
                     TIMEOUT 900 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

add_executable(test_examples ${PROJECT_SOURCE_DIR}/tests/examples/gallery_test.cpp)
target_link_libraries(test_examples PRIVATE example_trees document engine components imaging
                      GTest::gtest_main)
target_compile_definitions(test_examples PRIVATE KV_BINARY_DIR="${PROJECT_BINARY_DIR}")
kv_decoder_beside(test_examples)
add_test(NAME test_examples COMMAND test_examples --gtest_brief=1)
set_tests_properties(test_examples PROPERTIES TIMEOUT 900)
