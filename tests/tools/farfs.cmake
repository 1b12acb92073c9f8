# farfs: a FUSE file system serving a folder as a far network share does,
# every call late, held or failing at the test's word (see farfs.c). It is
# a process of its own, outside what the sanitizers check. Built where
# libfuse3 is installed; without it the checks that mount it are left out.
pkg_check_modules(KV_FUSE3 IMPORTED_TARGET fuse3)
find_package(Threads REQUIRED)
if(KV_FUSE3_FOUND)
  add_executable(kv_farfs farfs.c)
  target_compile_options(kv_farfs PRIVATE -fno-sanitize=all)
  target_link_options(kv_farfs PRIVATE -fno-sanitize=all)
  target_link_libraries(kv_farfs PRIVATE PkgConfig::KV_FUSE3 Threads::Threads)
  # The mount, a delay measured, a read held and released, EIO, the unmount.
  add_test(NAME farfs_check
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/farfs_check.sh $<TARGET_FILE:kv_farfs>
                   ${CMAKE_CURRENT_BINARY_DIR}/farfs_check)
  set_tests_properties(farfs_check PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
else()
  message(STATUS "libfuse3 not found: the far disk's checks are left out")
endif()
