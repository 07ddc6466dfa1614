# Run after unit_tests is linked: asks the binary for its test suites and
# writes one ctest entry a suite, so that ctest shows (and runs in parallel)
# each suite on its own while a suite's cases still share one process. A case's
# every line is kept: ctest shows them only for a suite that failed, and there
# they tell which case was running and whether the cases had all passed before
# a process ended badly. Under an emulator (Wine) one entry runs every suite:
# each start of Wine is a start that Wine itself can fail, silently, and costs
# more than most suites' cases.
#   -D TEST_EXECUTABLE=...  the unit test binary
#   -D EMULATOR=...         what runs it where it cannot run itself (may be empty)
#   -D OUTPUT=...           the ctest script to write
#   -D LABEL=... -D TIMEOUT=...
execute_process(COMMAND ${EMULATOR} "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # A suite is a line at the left margin ending in a dot ("Suite." or "Prefix/Suite."),
  # possibly followed by a comment naming its type parameter.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test suite:\n${listing}")
endif()

set(script "# Written by tests/cmake/unit_suites.cmake from ${TEST_EXECUTABLE} --gtest_list_tests.\n")
if(EMULATOR)
  string(APPEND script
         "add_test([=[unit.AllSuites]=] ${EMULATOR} [==[${TEST_EXECUTABLE}]==])\n"
         "set_tests_properties([=[unit.AllSuites]=] PROPERTIES LABELS ${LABEL} TIMEOUT ${TIMEOUT} "
         "ENVIRONMENT QM_WINE_DEBUG=-all,err+all)\n")
else()
  foreach(suite IN LISTS suites)
    string(APPEND script
           "add_test([=[unit.${suite}]=] [==[${TEST_EXECUTABLE}]==] [=[--gtest_filter=${suite}.*]=])\n"
           "set_tests_properties([=[unit.${suite}]=] PROPERTIES LABELS ${LABEL} TIMEOUT ${TIMEOUT})\n")
  endforeach()
endif()
file(WRITE "${OUTPUT}.new" "${script}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
