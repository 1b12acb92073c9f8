# pict_values prints a picture member's outputs over a picture file, for the
# picture members' independent checks.
add_executable(pict_values pict_values.cpp ${PROJECT_SOURCE_DIR}/tests/components/member_harness.cpp)
target_link_libraries(pict_values PRIVATE kv_toolargs components document imaging)
set_property(GLOBAL APPEND PROPERTY kv_tools pict_values)
kv_decoder_beside(pict_values)
