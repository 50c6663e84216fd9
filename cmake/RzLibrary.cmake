# rz_library(<target> [SUBDIRS <folders>...] [DEPS <targets or libraries>...]
#            [TEST_DEPS <...>])
#
# One library per folder: every .cpp of the folder (and of the sub-folders
# named in SUBDIRS, which split a large layer by concern without splitting
# the layer) except *_test.cpp goes into the library; the *_test.cpp files
# make up one GoogleTest executable named <target>_test, run under CTest with
# the folder's testdata/ beside it.
function(rz_library target)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;DEPS;TEST_DEPS" ${ARGN})
  set(sources)
  set(tests)
  foreach(dir . ${ARG_SUBDIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    file(GLOB dir_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
    list(APPEND sources ${dir_sources})
    list(APPEND tests ${dir_tests})
  endforeach()
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(RZ_TESTS AND tests)
    add_executable(${target}_test ${tests})
    target_link_libraries(${target}_test PRIVATE ${target} ${ARG_TEST_DEPS}
                          GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target}_test PRIVATE
                               RZ_TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    # One CTest entry per executable: a sanitizer start-up per test case
    # would cost more than the tests themselves.
    add_test(NAME ${target}_test COMMAND ${target}_test
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
endfunction()
