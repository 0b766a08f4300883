# vxl_library(<target> <folder> LIBS <deps...>)
# One static library made of every .cpp below <folder> (recursively). The
# folder of app/main (program entry) is left out: it belongs to the executable.
# A folder that holds no source yet defines an INTERFACE library so that
# dependants link regardless.
function(vxl_library target folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/app/main/")
  set(libs)
  foreach(l ${ARG_LIBS})
    if(TARGET ${l} OR l MATCHES "::" OR l MATCHES "^-")
      list(APPEND libs ${l})
    elseif(l)
      list(APPEND libs ${l})
    endif()
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${libs})
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${libs})
  endif()
endfunction()

# vxl_test_paths(<target>)
# The test sources of <target> see VXL_FIXTURES_DIR, VXL_SOURCE_DIR and
# VXL_BINARY_DIR (tests/support/test_paths.h, force-included) as names of
# strings that one small library holds. The paths themselves are compiled
# into that library alone, so every other test object is the same in any
# clone and the compiler cache serves it to a fresh checkout.
function(vxl_test_paths target)
  if(NOT TARGET vxl_test_paths)
    add_library(vxl_test_paths STATIC ${CMAKE_SOURCE_DIR}/tests/support/test_paths.cpp)
    target_include_directories(vxl_test_paths PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(vxl_test_paths PRIVATE
      VXL_TEST_FIXTURES_PATH="${CMAKE_SOURCE_DIR}/tests/fixtures"
      VXL_TEST_SOURCE_PATH="${CMAKE_SOURCE_DIR}"
      VXL_TEST_BINARY_PATH="${CMAKE_BINARY_DIR}")
  endif()
  target_link_libraries(${target} PRIVATE vxl_test_paths)
  target_compile_options(${target} PRIVATE
    "SHELL:-include ${CMAKE_SOURCE_DIR}/tests/support/test_paths.h")
endfunction()

# vxl_light_test_code(<target>)
# Test code is compiled lighter than the libraries it tests: -Og instead of
# -O2 in RelWithDebInfo, and line tables (-g1) instead of full debug
# information in both builds, which keeps function names, files and lines in
# every backtrace. The sanitizer build keeps -O0 and the sanitizers. This
# takes about 40 % of the compile time of the tests off the release build and
# 20 % off the sanitizer build (docs/decisions.md). VXL_TEST_FULL_DEBUG_INFO
# restores the flags of the build type, for a debugger that shows locals.
function(vxl_light_test_code target)
  if(NOT VXL_TEST_FULL_DEBUG_INFO)
    target_compile_options(${target} PRIVATE
      $<$<CONFIG:RelWithDebInfo>:-Og> $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
  endif()
endfunction()

set(VXL_TEST_SHARDS 4 CACHE STRING "ctest processes per test executable")
math(EXPR VXL_TEST_SHARDS_MINUS_ONE "${VXL_TEST_SHARDS} - 1")
# The exit status of a test program none of whose cases failed but some of
# whose cases skipped themselves or are disabled (tests/support/test_main.cpp):
# ctest reports such an entry as skipped, never as passed. A program that runs
# no case fails.
set(VXL_TEST_SKIPPED_STATUS 77)

# vxl_test(<label> <folder> [ONE_PROCESS_PER_CASE] [ENVIRONMENT <var=value...>]
#          LIBS <deps...>)
# One GoogleTest executable test_<label> of every .cpp below tests/<folder>,
# registered with ctest under the label <label> as VXL_TEST_SHARDS shards,
# each with the ENVIRONMENT given. ONE_PROCESS_PER_CASE registers one ctest
# entry per case instead, <label>.<Suite>.<Case>, each running that case
# alone: the list of cases is read from the built executable each time ctest
# starts (cmake/vxl_test_cases.cmake), so a case added to any source file is
# registered with no list to keep.
function(vxl_test label folder)
  cmake_parse_arguments(ARG "ONE_PROCESS_PER_CASE" "" "LIBS;ENVIRONMENT" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # Every test program takes a window namespace of its own when it starts.
  add_executable(test_${label} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/private_window_namespace.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
  target_link_libraries(test_${label} PRIVATE ${ARG_LIBS} GTest::gtest)
  vxl_test_paths(test_${label})
  vxl_light_test_code(test_${label})
  set_target_properties(test_${label} PROPERTIES AUTOMOC ON)
  if(ARG_ONE_PROCESS_PER_CASE)
    set(cases_file ${CMAKE_CURRENT_BINARY_DIR}/test_${label}_cases.cmake)
    file(GENERATE OUTPUT ${cases_file} CONTENT
"set(vxl_cases_executable [==[$<TARGET_FILE:test_${label}>]==])
set(vxl_cases_label [==[${label}]==])
set(vxl_cases_cmake [==[${CMAKE_COMMAND}]==])
set(vxl_cases_skipped_status [==[${VXL_TEST_SKIPPED_STATUS}]==])
set(vxl_cases_environment [==[QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/vxl_test_cases.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${cases_file})
    return()
  endif()
  # The cases of one executable run in a few shards rather than one process
  # each: a process start costs far more than most cases, above all under the
  # sanitizers.
  foreach(shard RANGE 0 ${VXL_TEST_SHARDS_MINUS_ONE})
    add_test(NAME ${label}_${shard} COMMAND test_${label} --gtest_brief=1)
    set_tests_properties(${label}_${shard} PROPERTIES
      LABELS ${label}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${VXL_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}"
      SKIP_RETURN_CODE ${VXL_TEST_SKIPPED_STATUS})
    if(ARG_ENVIRONMENT)
      set_property(TEST ${label}_${shard} APPEND PROPERTY ENVIRONMENT ${ARG_ENVIRONMENT})
    endif()
  endforeach()
endfunction()

# vxl_resources(<target> <folder>)
# Every .png file below <folder> becomes a resource of <target>, registered
# under its file name without extension when the program starts
# (platform/ui/resources.h). For an executable the generated sources are its
# own; for a library they go to every executable that links it, since a
# static library would leave out objects nothing refers to.
function(vxl_resources target folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${folder}/*.png)
  set(outs)
  foreach(f ${files})
    get_filename_component(name ${f} NAME_WE)
    set(out ${CMAKE_BINARY_DIR}/generated/resources/${target}/${name}.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${f} -DOUTPUT=${out} -DNAME=${name} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
              -P ${CMAKE_SOURCE_DIR}/cmake/embed_resource.cmake
      DEPENDS ${f} ${CMAKE_SOURCE_DIR}/cmake/embed_resource.cmake
      COMMENT "Embedding resource ${name}" VERBATIM)
    list(APPEND outs ${out})
  endforeach()
  if(NOT outs)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_sources(${target} PRIVATE ${outs})
  else()
    add_library(${target}_resources OBJECT ${outs})
    target_link_libraries(${target}_resources PRIVATE platform)
    target_sources(${target} INTERFACE $<TARGET_OBJECTS:${target}_resources>)
  endif()
endfunction()
