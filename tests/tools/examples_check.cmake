# The examples the build writes, rendered at thumbnail size (160 x 120) as a
# user browses them: every catalog tree shows something (the members one
# value by nature, listed in the check, excepted), none is near-black, no two
# of a family are near-copies, every member has its tree; every gallery tree
# shows something and every animated one changes over its whole length. The
# gallery's own tests (tree writer round trip, 1 and 4 threads) are
# test_examples.
kv_add_tool(examples_check document engine components imaging)
add_test(NAME examples_catalog_check
         COMMAND examples_check ${PROJECT_BINARY_DIR}/examples/Catalog
                 ${PROJECT_BINARY_DIR}/Resources --catalog)
add_test(NAME examples_gallery_check
         COMMAND examples_check ${PROJECT_BINARY_DIR}/examples/Gallery
                 ${PROJECT_BINARY_DIR}/Resources)
set_tests_properties(examples_catalog_check examples_gallery_check PROPERTIES
                     TIMEOUT 900 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

add_executable(test_examples ${PROJECT_SOURCE_DIR}/tests/examples/gallery_test.cpp)
target_link_libraries(test_examples PRIVATE example_trees document engine components imaging
                      GTest::gtest_main)
target_compile_definitions(test_examples PRIVATE KV_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_test(NAME test_examples COMMAND test_examples --gtest_brief=1)
set_tests_properties(test_examples PROPERTIES TIMEOUT 900)
