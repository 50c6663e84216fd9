cmake_minimum_required(VERSION 3.25)
# Run by rz_check_layers (RzLibrary.cmake) for one library: RZ_CONFIG names
# a file setting RZ_LIBRARY, RZ_SOURCES, RZ_FORBIDDEN (the folders of the
# libraries it does not link) and RZ_STAMP.
include(${RZ_CONFIG})
set(failures)
foreach(source ${RZ_SOURCES})
  file(STRINGS ${source} lines REGEX "^#include \"")
  foreach(line ${lines})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    get_filename_component(folder "${header}" DIRECTORY)
    if(folder IN_LIST RZ_FORBIDDEN)
      string(APPEND failures "\n  ${source} includes ${header}")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${RZ_LIBRARY} includes from folders above the libraries it links:"
                      "${failures}")
endif()
file(TOUCH ${RZ_STAMP})
