# Fails when a test of the build directory BUILD is named after the printed
# bytes of its parameter: such a name changes from build to build, so a
# failure could not be found again by it.
# Run with: cmake -DCTEST=... -DBUILD=... -P CheckTestNames.cmake
execute_process(COMMAND ${CTEST} -N --test-dir ${BUILD} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ctest -N failed in ${BUILD}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*(GetParam|byte object)[^\n]*" unreadable "${listing}")
if(unreadable)
  string(REPLACE ";" "\n" unreadable "${unreadable}")
  message(FATAL_ERROR "tests named after their parameter's bytes:\n${unreadable}")
endif()
