# Builds the fuzz targets in a separate clang build tree (sanitizers on,
# libraries instrumented for coverage) and runs them with ctest, JOBS at a
# time. Called as
#   cmake -DSOURCE=<repo> -DBUILD=<folder> [-DSECONDS=60] [-DRUNS=5000]
#         [-DJOBS=1] [-DSEED=1] [-DONLY=<ctest regex>] -P run_clang_fuzz.cmake
# A fixed SEED runs each target on RUNS inputs; SEED 0 gives every run a
# new seed, fuzzes each target for SECONDS and keeps the inputs earlier runs
# found (see CMakeLists.txt here).
if(NOT SECONDS)
  set(SECONDS 60)
endif()
if(NOT RUNS)
  set(RUNS 5000)
endif()
if(NOT DEFINED SEED)
  set(SEED 1)
endif()
if(NOT JOBS)
  set(JOBS 1)
endif()
set(only)
if(ONLY)
  set(only -R ${ONLY})
endif()
find_program(CLANG_CXX NAMES clang++ clang++-14 REQUIRED)
find_program(CLANG_C NAMES clang clang-14 REQUIRED)

# A repeating run (a fixed seed) leaves out of its coverage what depends on
# the process rather than the input: the standard library's own functions
# (see repeat_coverage_ignore.txt) and the depth of the stack, which moves
# with the length of the environment and of the arguments.
set(coverage -fsanitize=fuzzer-no-link)
if(NOT SEED EQUAL 0)
  string(APPEND coverage " -fno-sanitize-coverage=stack-depth"
         " -fsanitize-coverage-ignorelist=${SOURCE}/tests/fuzz/repeat_coverage_ignore.txt")
endif()

# Optimised as fuzzing builds commonly are (-O1; the sanitizer build adds
# line tables for the reports): this build compiles every library once more,
# and -O1 keeps that short. clang's warnings fail it as gcc's fail the others.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G Ninja
          -DCMAKE_C_COMPILER=${CLANG_C} -DCMAKE_CXX_COMPILER=${CLANG_CXX}
          -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON -DKV_WERROR=ON
          "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
          "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
          "-DCMAKE_CXX_FLAGS=${coverage}" -DKV_FUZZ_SECONDS=${SECONDS}
          -DKV_FUZZ_RUNS=${RUNS}
          -DKV_FUZZ_SEED=${SEED} -DKV_FUZZ_COVERAGE=OFF
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the clang fuzz build failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target fuzz_targets
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the fuzz targets failed")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BUILD} -L fuzz ${only} -j ${JOBS}
                        --output-on-failure
                RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "a fuzz target failed")
endif()
