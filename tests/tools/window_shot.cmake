# kv_window_shot: the display checks' look at a window (see window_shot.c).
# A process of its own, outside what the sanitizers check: each check starts
# it hundreds of times, and a sanitizer's start would be most of its time.
add_executable(kv_window_shot window_shot.c)
target_compile_options(kv_window_shot PRIVATE -fno-sanitize=all)
target_link_options(kv_window_shot PRIVATE -fno-sanitize=all)
pkg_check_modules(KV_SHOT_LIBS REQUIRED IMPORTED_TARGET x11 libpng)
target_link_libraries(kv_window_shot PRIVATE PkgConfig::KV_SHOT_LIBS)
