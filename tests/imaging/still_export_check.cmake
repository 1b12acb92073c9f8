# Still pictures by type: render_tree --export and movie_tool still write the
# type the name's extension names (PNG, TIFF, PICT, JPEG, BMP, PDF), read back
# by ImageMagick's identify and convert (and pdfinfo); other names refused.
add_test(NAME imaging_still_export_check
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/still_export_check.py
                 $<TARGET_FILE:render_tree> $<TARGET_FILE:movie_tool>
                 ${CMAKE_CURRENT_BINARY_DIR}/still_export_check)
