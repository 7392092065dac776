# Fails unless LIBRARY exports exactly the functions that MAP lists as global.
# Run with: cmake -DLIBRARY=... -DMAP=... -DNM=... -P CheckExports.cmake
file(READ ${MAP} map)
string(REGEX MATCH "global:([^}]*)local:" globals "${map}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*;" expected "${CMAKE_MATCH_1}")
string(REPLACE ";;" ";" expected "${expected}")
list(TRANSFORM expected REPLACE ";" "")
list(SORT expected)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" exported "${symbols}")
list(TRANSFORM exported STRIP)
list(SORT exported)

if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports:\n  ${exported}\nexpected:\n  ${expected}")
endif()
