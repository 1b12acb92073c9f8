# kv_window_shot: the display checks' look at a window (see window_shot.c).
# A process of its own, outside what the sanitizers check: each check starts
# it hundreds of times, and a sanitizer's start would be most of its time.
add_executable(kv_window_shot window_shot.c)
target_compile_options(kv_window_shot PRIVATE -fno-sanitize=all)
target_link_options(kv_window_shot PRIVATE -fno-sanitize=all)
pkg_check_modules(KV_SHOT_LIBS REQUIRED IMPORTED_TARGET x11 libpng)
target_link_libraries(kv_window_shot PRIVATE PkgConfig::KV_SHOT_LIBS)

# kv_image_diff: the checks' count of differing pixels (see image_diff.c).
add_executable(kv_image_diff image_diff.c)
target_compile_options(kv_image_diff PRIVATE -fno-sanitize=all)
target_link_options(kv_image_diff PRIVATE -fno-sanitize=all)
target_link_libraries(kv_image_diff PRIVATE PkgConfig::KV_SHOT_LIBS)

# Both give what ImageMagick's import and compare give (see the script).
kv_add_display_check(NAME look_tools_check SCREEN 640x480x24
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/look_tools_check.py
          $<TARGET_FILE:kv_window_shot> $<TARGET_FILE:kv_image_diff>
          ${CMAKE_CURRENT_BINARY_DIR}/look_tools_check)
