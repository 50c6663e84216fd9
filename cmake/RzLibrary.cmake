# rz_library(<target> [QT] [SUBDIRS <folders>...] [DEPS <targets or libraries>...]
#            [TEST_DEPS <...>])
#
# One library per folder: every .cpp of the folder (and of the sub-folders
# named in SUBDIRS, which split a large layer by concern without splitting
# the layer) except *_test.cpp goes into the library. The *_test.cpp files of
# the folder make up one GoogleTest executable named <target>_test, those of
# each sub-folder one named <target>_<sub-folder>_test, run under CTest with
# the folder's testdata/ beside them.
#
# QT runs moc and uic over the library and its tests (forms/<name>.ui is found
# by the include of ui_<name>.h) and runs the tests without a display, where
# what system libraries keep until the process ends is not taken for a leak.
function(rz_use_qt target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON
                        AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/forms)
endfunction()

function(rz_library target)
  cmake_parse_arguments(ARG "QT" "" "SUBDIRS;DEPS;TEST_DEPS" ${ARGN})
  set(sources)
  foreach(dir . ${ARG_SUBDIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(FILTER dir_sources EXCLUDE REGEX "_test\\.cpp$")
    list(APPEND sources ${dir_sources})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    rz_use_qt(${target})
  endif()
  if(NOT RZ_TESTS)
    return()
  endif()
  foreach(dir . ${ARG_SUBDIRS})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
    if(NOT tests)
      continue()
    endif()
    if(dir STREQUAL ".")
      set(test_target ${target}_test)
    else()
      set(test_target ${target}_${dir}_test)
    endif()
    add_executable(${test_target} ${tests})
    target_link_libraries(${test_target} PRIVATE ${target} ${ARG_TEST_DEPS}
                          GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${test_target} PRIVATE
                               RZ_TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    # One CTest entry per executable: a sanitizer start-up per test case
    # would cost more than the tests themselves.
    add_test(NAME ${test_target} COMMAND ${test_target}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    if(ARG_QT)
      rz_use_qt(${test_target})
      set_tests_properties(${test_target} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/qt_lsan.supp")
    endif()
  endforeach()
endfunction()

# Builds printout layouts (forms/<name>.report) into a library, so that the
# program reads them as ":/forms/<name>.report" from whatever folder it runs
# in. Usage: rz_report_layouts(<target> <name>...), names without the suffix;
# a name may be a pattern (TPrnRent*).
function(rz_report_layouts target)
  set(files)
  foreach(name ${ARGN})
    file(GLOB matched CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/forms/${name}.report)
    if(NOT matched)
      message(FATAL_ERROR "rz_report_layouts: no forms/${name}.report")
    endif()
    list(APPEND files ${matched})
  endforeach()
  qt_add_resources(${target} ${target}_layouts PREFIX /forms BASE ${PROJECT_SOURCE_DIR}/forms
                   FILES ${files})
endfunction()
