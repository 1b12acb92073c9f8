# BalanceWtable against python3: a sine period times the table read at twice
# the speed and turned by half a period.
add_test(NAME wavetable_check
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wavetable_check.py
                 $<TARGET_FILE:wavetable_tool>)
