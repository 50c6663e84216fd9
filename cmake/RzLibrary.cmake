# rz_library(<target> [DEPS <targets or libraries>...] [TEST_DEPS <...>])
#
# One library per folder: every .cpp of the folder except *_test.cpp goes
# into the library; the *_test.cpp files make up one GoogleTest executable
# named <target>_test, run under CTest with the folder's testdata/ beside it.
function(rz_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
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
