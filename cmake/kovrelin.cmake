# Unity builds: several sources of a target compiled as one translation
# unit. The test programs are always built so (see kv_add_tests); the
# libraries in the sanitizer builds, which every test run compiles afresh.
option(KV_UNITY_BUILD "Compile the test programs in batches of sources" ON)
if(KV_SANITIZE OR KV_TSAN)
  set(kv_unity_libraries_default ON)
else()
  set(kv_unity_libraries_default OFF)
endif()
option(KV_UNITY_LIBRARIES "Compile the libraries in batches of sources"
       ${kv_unity_libraries_default})
set(KV_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
set(KV_UNITY_TEST_BATCH ${KV_UNITY_BATCH} CACHE STRING
    "Test sources per unity batch of a GoogleTest program (0: the whole program one unit)")
if(KV_UNITY_LIBRARIES)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
endif()

# The standard headers that most of the libraries' sources read, directly
# or through the project's headers. With KV_PRECOMPILED_HEADERS a clang
# build's libraries read them from a header compiled once a library
# (kv_precompile_std_headers): reading them was two thirds of the time
# clang spent reading a unit, and the sanitizer build's libraries compile
# in 14% less processor time so. gcc builds leave it off: gcc takes what it
# finds in standard headers read through a precompiled header for the
# code's own, and at -O1 it warns of a string's copy there
# (-Warray-bounds) that it passes without one.
set(KV_PRECOMPILED_STD_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint>
    <cstdio> <cstdlib> <cstring> <functional> <iterator> <memory> <mutex> <numbers> <string>
    <string_view> <utility> <vector>)

# kv_precompile_std_headers(TARGET [HEADER...])
# TARGET (any target with C++ sources of its own) reads the standard
# headers above, and the HEADERs given, from a precompiled header of its
# own, in a clang build with KV_PRECOMPILED_HEADERS on.
function(kv_precompile_std_headers target)
  get_target_property(type ${target} TYPE)
  if(KV_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"
     AND NOT type STREQUAL "INTERFACE_LIBRARY")
    target_precompile_headers(${target} PRIVATE ${KV_PRECOMPILED_STD_HEADERS} ${ARGN})
  endif()
endfunction()

# kv_share_precompiled_headers(TARGET GROUP [HEADER...])
# Programs compiled alike (GROUP: the test programs, the tools) share one
# precompiled header rather than each compiling its own: that of the
# group's first program, made by kv_precompile_std_headers with the HEADERs
# given. Clang takes it from a program compiled at the same optimisation
# level whose macros, where both define them, say the same.
function(kv_share_precompiled_headers target group)
  get_property(owner GLOBAL PROPERTY kv_${group}_header_owner)
  if(NOT owner)
    set_property(GLOBAL PROPERTY kv_${group}_header_owner ${target})
    kv_precompile_std_headers(${target} ${ARGN})
  elseif(KV_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()

# kv_unity_groups(TARGET source...)
# Puts a library's sources into unity batches that cannot change what a file
# means: scripts/unity_groups.py keeps apart files whose file-local names the
# other uses. The grouping is made again whenever a source changes.
function(kv_unity_groups target)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/unity_groups.py
            ${PROJECT_SOURCE_DIR} ${KV_UNITY_BATCH} ${ARGN}
    OUTPUT_VARIABLE grouping RESULT_VARIABLE grouped)
  if(NOT grouped EQUAL 0)
    message(FATAL_ERROR "grouping the sources of ${target} for the unity build failed")
  endif()
  string(REPLACE "\n" ";" lines "${grouping}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9]+) (.+)$")
      set_source_files_properties(${CMAKE_MATCH_2} TARGET_DIRECTORY ${target}
        PROPERTIES UNITY_GROUP "${target}_${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # In a batch every source is an included file, so gcc would take a class of
  # a source that holds a type of that source's own anonymous namespace for
  # a header's class; the test programs still check real headers for it.
  # (clang has no such warning, and warns of the unknown option.)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN}
    ${PROJECT_SOURCE_DIR}/scripts/unity_groups.py)
endfunction()

# kv_add_library(NAME [DEPENDS lib...] [PACKAGES pkgconfig-module...])
# Builds the static library NAME from every .cpp under the folder (new files
# are picked up on the next build). A folder with headers only becomes an
# interface library.
function(kv_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PACKAGES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    if(KV_UNITY_LIBRARIES)
      kv_unity_groups(${name} ${sources})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    target_compile_options(${name} PRIVATE ${KV_FUZZ_COVERAGE_FLAGS})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    set(scope INTERFACE)
  endif()
  foreach(pkg IN LISTS ARG_PACKAGES)
    string(MAKE_C_IDENTIFIER ${pkg} pkgvar)
    pkg_check_modules(KVPKG_${pkgvar} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${name} ${scope} PkgConfig::KVPKG_${pkgvar})
  endforeach()
endfunction()

# kv_decoder_beside(TARGET)
# A program finds the decoders (kovrelin-decode and kovrelin-decode-movie,
# at the top of the build folder) beside itself: the test programs, tools
# and benchmarks, which live in folders of their own, get links to them
# there. The links are made once per folder, by a target of its own that
# every program there waits for: links made after each program's build
# would race each other in a parallel build.
function(kv_decoder_beside target)
  file(RELATIVE_PATH rel ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  string(MAKE_C_IDENTIFIER "decoder_link_${rel}" link_target)
  if(NOT TARGET ${link_target})
    set(links)
    foreach(decoder kovrelin-decode kovrelin-decode-movie)
      set(link ${CMAKE_CURRENT_BINARY_DIR}/${decoder})
      add_custom_command(
        OUTPUT ${link}
        COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${decoder}> ${link}
        DEPENDS ${decoder}
        VERBATIM)
      list(APPEND links ${link})
    endforeach()
    add_custom_target(${link_target} DEPENDS ${links})
  endif()
  add_dependencies(${target} ${link_target})
endfunction()

# The tests' own world: the desktop services that tests/support/tests_world.env
# keeps out, and a folder for the services' sockets of the tests' own
# (XDG_RUNTIME_DIR: a desktop's sound server, settings and accessibility
# buses are found there), so that a test runs alike on a fresh machine and
# on a desktop. The display checks' wrapper gives each check a runtime
# folder and a session bus of its own (tests/support/on_virtual_display.sh).
file(STRINGS ${PROJECT_SOURCE_DIR}/tests/support/tests_world.env KV_TESTS_WORLD
     REGEX "^[A-Z_]+=")
set(KV_TESTS_RUNTIME_DIR ${PROJECT_BINARY_DIR}/tests-runtime)
file(MAKE_DIRECTORY ${KV_TESTS_RUNTIME_DIR})
file(CHMOD ${KV_TESTS_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
list(APPEND KV_TESTS_WORLD "XDG_RUNTIME_DIR=${KV_TESTS_RUNTIME_DIR}")

# Puts every test of the folder that is being read into the tests' world,
# at its end (the world comes first in a test's environment: what a test
# sets itself wins). Called by kv_add_tests, and by the folders that
# register tests without it.
function(kv_tests_world)
  cmake_language(DEFER CALL kv_tests_world_now)
endfunction()
function(kv_tests_world_now)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} ENVIRONMENT own)
    if(own)
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "${KV_TESTS_WORLD};${own}")
    else()
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "${KV_TESTS_WORLD}")
    endif()
  endforeach()
endfunction()

# How many ctest entries each GoogleTest program is split into.
set(KV_TEST_SHARDS 6 CACHE STRING "ctest shards per GoogleTest program")

# kv_add_tests(NAME [DEPENDS lib...])
# One GoogleTest executable test_NAME from every .cpp in the folder,
# registered with ctest as KV_TEST_SHARDS shards. Every *.cmake file in the
# folder is included afterwards (independent checks register themselves
# there).
function(kv_add_tests name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  kv_tests_world()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB extra_cmake CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(f IN LISTS extra_cmake)
    include(${f})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  kv_share_precompiled_headers(test_${name} tests <gtest/gtest.h> <gmock/gmock.h>)
  # Compiled in batches of test files (each file keeps its names in a
  # namespace of its own): GoogleTest's headers and the assertion templates
  # are then compiled once a batch rather than once a file, which more than
  # halves the time the sanitizer builds spend on the tests. The test
  # command compiles each program as one unit there (KV_UNITY_TEST_BATCH 0).
  set_target_properties(test_${name} PROPERTIES UNITY_BUILD ${KV_UNITY_BUILD}
    UNITY_BUILD_BATCH_SIZE ${KV_UNITY_TEST_BATCH})
  # In the AddressSanitizer build the programs' own code, GoogleTest
  # assertions for the most part, is compiled without optimisation (the
  # libraries it checks keep the build type's -O2): that takes about 60%
  # less time than -O1, and the tests run as fast, their time spent in the
  # libraries. gcc's warnings of the test code still fail the run: the
  # Release check reads every program's sources for them
  # (KV_TEST_DIAGNOSTICS), and the ThreadSanitizer build compiles the
  # threaded ones at -O1, with warnings as errors.
  if(KV_SANITIZE)
    target_compile_options(test_${name} PRIVATE -O0)
  endif()
  target_link_libraries(test_${name} PRIVATE ${name} ${ARG_DEPENDS} GTest::gtest_main GTest::gmock)
  kv_decoder_beside(test_${name})
  target_compile_definitions(test_${name} PRIVATE
    KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # ctest runs the program in shards (GoogleTest's own sharding) rather than
  # one process a test: a sanitizer build pays its start-up per shard, not
  # per test, and ctest -j still spreads the shards over the processors.
  math(EXPR last_shard "${KV_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last_shard})
    add_test(NAME test_${name}_${shard} COMMAND test_${name} --gtest_brief=1)
    set_tests_properties(test_${name}_${shard} PROPERTIES TIMEOUT 1200 ENVIRONMENT
      "GTEST_TOTAL_SHARDS=${KV_TEST_SHARDS};GTEST_SHARD_INDEX=${shard};KV_SOURCE_DIR=${PROJECT_SOURCE_DIR};KV_BINARY_DIR=${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()

# kv_add_display_check(NAME name SCREEN WxHxD [WINDOW_MANAGER]
#                      [ENVIRONMENT var=value...] [SETUP command args...]
#                      COMMAND command args...)
# A check of the real GTK layer on a virtual display of its own with a
# private session bus, registered as NAME on a bare X server. WINDOW_MANAGER
# registers it once more, as NAME_openbox under the openbox window manager,
# which frames, places and closes windows and gives out the keyboard as a
# user's desktop does: for the checks whose answer a window manager changes
# (placement, close requests, focus, keys). Such a check runs its other
# parts on the bare server only (window_manager_parts in
# browser_check_lib.sh). "@RUN@" in the command becomes a work folder of
# each variant's own, so the two can run at once. Each variant's X server
# takes a free display number itself (tests/support/on_virtual_display.sh).
#
# SETUP makes once what the variants only read (trees, pictures, folders):
# it runs as the test NAME_setup, a ctest fixture of the variants, and
# "@SHARED@" in SETUP and COMMAND becomes its folder.
#
# A check's own waits end it when the program never gets where it should;
# ctest's bound (KV_DISPLAY_CHECK_TIMEOUT) only ends a check that hangs, and
# is generous for one processor under the sanitizers.
set(KV_DISPLAY_CHECK_TIMEOUT 3600 CACHE STRING "ctest's bound of a display check, in seconds")
function(kv_add_display_check)
  cmake_parse_arguments(ARG "WINDOW_MANAGER" "NAME;SCREEN" "ENVIRONMENT;SETUP;COMMAND" ${ARGN})
  # KV_WINDOW_SHOT and KV_IMAGE_DIFF: the checks' look at a window and their
  # count of differing pixels (tests/tools/window_shot.c, image_diff.c).
  # The programs a check starts keep off the accessibility bus and the
  # other desktop services through the tests' world (kv_tests_world).
  set(environment
      "G_DEBUG=fatal-criticals;KV_WINDOW_SHOT=$<TARGET_FILE:kv_window_shot>;KV_IMAGE_DIFF=$<TARGET_FILE:kv_image_diff>;${ARG_ENVIRONMENT}")
  set(shared ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_shared)
  string(REPLACE "@SHARED@" "${shared}" check_command "${ARG_COMMAND}")
  if(ARG_SETUP)
    string(REPLACE "@SHARED@" "${shared}" setup_command "${ARG_SETUP}")
    add_test(NAME ${ARG_NAME}_setup COMMAND ${setup_command})
    set_tests_properties(${ARG_NAME}_setup PROPERTIES TIMEOUT ${KV_DISPLAY_CHECK_TIMEOUT}
      ENVIRONMENT "${environment}" FIXTURES_SETUP ${ARG_NAME}_shared)
  endif()
  set(managers none)
  if(ARG_WINDOW_MANAGER)
    list(APPEND managers openbox)
  endif()
  foreach(manager IN LISTS managers)
    set(test_name ${ARG_NAME})
    if(NOT manager STREQUAL "none")
      set(test_name ${ARG_NAME}_${manager})
    endif()
    string(REPLACE "@RUN@" "${CMAKE_CURRENT_BINARY_DIR}/${test_name}_run" command "${check_command}")
    add_test(NAME ${test_name}
             COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/on_virtual_display.sh ${ARG_SCREEN}
                     ${manager} ${command})
    # A GTK critical is a fault of the program: it ends the check.
    set_tests_properties(${test_name} PROPERTIES TIMEOUT ${KV_DISPLAY_CHECK_TIMEOUT}
      ENVIRONMENT "${environment}")
    if(ARG_SETUP)
      set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED ${ARG_NAME}_shared)
    endif()
  endforeach()
endfunction()
