# A PDF page as a tree's picture input, drawn by poppler at the input's size:
# render_tree's picture of a thin line against pdftoppm's at the same scale.
add_test(NAME imaging_pdf_input_check
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/pdf_input_check.py
                 $<TARGET_FILE:render_tree> ${CMAKE_CURRENT_BINARY_DIR}/pdf_input_check)
