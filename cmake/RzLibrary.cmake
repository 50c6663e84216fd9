# The environment of every test that opens windows: Qt's offscreen platform,
# fontconfig's lifelong configuration left out of the leak report, and no
# interception of __tls_get_addr: with glibc 2.36 the leak checker's record of
# a plugin's dynamic TLS block can go stale, and its exit scan then crashes
# ("Tracer caught signal 11") after every test passed.
set(RZ_QT_TEST_ENV
    "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/qt_lsan.supp;ASAN_OPTIONS=intercept_tls_get_addr=0")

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
  # For rz_check_layers: the library's folders and what it links.
  set(folders)
  foreach(dir . ${ARG_SUBDIRS})
    cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${PROJECT_SOURCE_DIR}
               OUTPUT_VARIABLE folder)
    cmake_path(APPEND folder ${dir})
    cmake_path(NORMAL_PATH folder)
    string(REGEX REPLACE "/$" "" folder "${folder}")
    list(APPEND folders ${folder})
  endforeach()
  set_target_properties(${target} PROPERTIES RZ_FOLDERS "${folders}" RZ_DEPS "${ARG_DEPS}")
  set_property(GLOBAL APPEND PROPERTY RZ_LIBRARIES ${target})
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
    # The test cases' own code, unoptimised, compiles in less than half the
    # time under the sanitizers; the code under test keeps its optimisation.
    if(RZ_SANITIZE)
      target_compile_options(${test_target} PRIVATE -O0)
    endif()
    # One CTest entry per executable: a sanitizer start-up per test case
    # would cost more than the tests themselves.
    add_test(NAME ${test_target} COMMAND ${test_target}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    if(ARG_QT)
      rz_use_qt(${test_target})
      set_tests_properties(${test_target} PROPERTIES ENVIRONMENT "${RZ_QT_TEST_ENV}")
    endif()
  endforeach()
endfunction()

# Makes every library built with rz_library check, before it compiles, that
# its own code includes only headers of its folders and of the libraries it
# links, directly or through others: an include that reaches a folder above
# fails the build, though the header would be found. Tests and test-only
# headers (a "test" in the name) may reach further through TEST_DEPS. Call
# once, after every folder is added.
function(rz_check_layers)
  get_property(libraries GLOBAL PROPERTY RZ_LIBRARIES)
  set(all_folders)
  foreach(library ${libraries})
    get_target_property(folders ${library} RZ_FOLDERS)
    list(APPEND all_folders ${folders})
  endforeach()
  foreach(library ${libraries})
    set(allowed)
    set(seen)
    set(queue ${library})
    while(queue)
      list(POP_FRONT queue current)
      if(current IN_LIST seen OR NOT TARGET ${current} OR NOT current IN_LIST libraries)
        continue()
      endif()
      list(APPEND seen ${current})
      get_target_property(folders ${current} RZ_FOLDERS)
      get_target_property(deps ${current} RZ_DEPS)
      list(APPEND allowed ${folders})
      if(deps)
        list(APPEND queue ${deps})
      endif()
    endwhile()
    set(forbidden ${all_folders})
    list(REMOVE_ITEM forbidden ${allowed})
    get_target_property(folders ${library} RZ_FOLDERS)
    set(sources)
    foreach(folder ${folders})
      file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
           ${PROJECT_SOURCE_DIR}/${folder}/*.h)
      list(FILTER found EXCLUDE REGEX "/[^/]*test[^/]*$")
      list(APPEND sources ${found})
    endforeach()
    set(dir ${CMAKE_BINARY_DIR}/layers)
    file(WRITE ${dir}/${library}.cmake
         "set(RZ_LIBRARY ${library})\nset(RZ_SOURCES \"${sources}\")\n"
         "set(RZ_FORBIDDEN \"${forbidden}\")\nset(RZ_STAMP ${dir}/${library}.stamp)\n")
    add_custom_command(OUTPUT ${dir}/${library}.stamp
      COMMAND ${CMAKE_COMMAND} -DRZ_CONFIG=${dir}/${library}.cmake
              -P ${PROJECT_SOURCE_DIR}/cmake/RzCheckLayers.cmake
      DEPENDS ${sources} ${dir}/${library}.cmake ${PROJECT_SOURCE_DIR}/cmake/RzCheckLayers.cmake
      COMMENT "Checking the includes of ${library}" VERBATIM)
    add_custom_target(${library}_layers DEPENDS ${dir}/${library}.stamp)
    add_dependencies(${library} ${library}_layers)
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

# Runs the tests of <test target> that <filter> chooses again under a real X
# server with a window manager (scripts/under_window_manager.sh), which
# decides what is in front and has the keyboard; skipped without them.
# Usage: rz_window_manager_test(<name> <test target> <gtest filter>).
function(rz_window_manager_test name target filter)
  if(NOT TARGET ${target})
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/under_window_manager.sh
                   $<TARGET_FILE:${target}> --gtest_filter=${filter}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77
                                          ENVIRONMENT "${RZ_QT_TEST_ENV}")
endfunction()
