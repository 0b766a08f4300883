# Included by ctest (a TEST_INCLUDE_FILES entry that vxl_test writes for an
# executable registered ONE_PROCESS_PER_CASE): registers one test per case of
# the executable, named <label>.<Suite>.<Case>, that runs this case alone.
# Expects vxl_cases_executable, vxl_cases_label, vxl_cases_environment,
# vxl_cases_cmake (the cmake program) and vxl_cases_skipped_status (the exit
# status of a case that skipped itself or is disabled: ctest reports it as
# skipped).
#
# The cases are listed by the executable itself, so the registration follows
# its sources without a list kept by hand. An executable not built yet, one
# that cannot list its cases or one that lists none is registered as one test
# that fails and says why, so that a run never passes with its cases missing.
# One test named <label>.<name> that fails, printing why.
macro(vxl_cases_failing name why)
  add_test(${vxl_cases_label}.${name} "${vxl_cases_cmake}" -E echo "${why}")
  set_tests_properties(${vxl_cases_label}.${name} PROPERTIES
    LABELS "${vxl_cases_label}" WILL_FAIL TRUE)
endmacro()
if(NOT EXISTS "${vxl_cases_executable}")
  vxl_cases_failing(NOT_BUILT "${vxl_cases_executable} is not built: its cases are not registered")
  return()
endif()
execute_process(COMMAND "${vxl_cases_executable}" --gtest_list_tests
                OUTPUT_VARIABLE vxl_cases_listing
                ERROR_VARIABLE vxl_cases_errors
                RESULT_VARIABLE vxl_cases_result
                TIMEOUT 60)
if(NOT vxl_cases_result EQUAL 0)
  vxl_cases_failing(NOT_LISTED
    "${vxl_cases_executable} --gtest_list_tests failed (${vxl_cases_result}): ${vxl_cases_errors}")
  return()
endif()
# The listing gives each suite as "Suite." at the start of a line and its
# cases indented below it; a "# ..." after a name (type or value parameters)
# is not part of it.
string(REPLACE ";" "\\;" vxl_cases_listing "${vxl_cases_listing}")
string(REPLACE "\n" ";" vxl_cases_lines "${vxl_cases_listing}")
set(vxl_cases_suite "")
set(vxl_cases_count 0)
foreach(vxl_cases_line IN LISTS vxl_cases_lines)
  string(REGEX REPLACE "#.*$" "" vxl_cases_line "${vxl_cases_line}")
  if(vxl_cases_line MATCHES "^([^ ]+)\\.[ ]*$")
    set(vxl_cases_suite "${CMAKE_MATCH_1}")
  elseif(vxl_cases_line MATCHES "^  +([^ ]+)[ ]*$" AND vxl_cases_suite)
    set(vxl_cases_name "${vxl_cases_suite}.${CMAKE_MATCH_1}")
    add_test(${vxl_cases_label}.${vxl_cases_name} "${vxl_cases_executable}"
             --gtest_filter=${vxl_cases_name} --gtest_brief=1)
    set_tests_properties(${vxl_cases_label}.${vxl_cases_name} PROPERTIES
      LABELS "${vxl_cases_label}"
      ENVIRONMENT "${vxl_cases_environment}"
      SKIP_RETURN_CODE "${vxl_cases_skipped_status}")
    math(EXPR vxl_cases_count "${vxl_cases_count} + 1")
  endif()
endforeach()
if(vxl_cases_count EQUAL 0)
  vxl_cases_failing(NO_CASES "${vxl_cases_executable} --gtest_list_tests lists no case")
endif()
