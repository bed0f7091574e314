# Fails when a parameterised test would show in ctest or in GoogleTest's output as a bare index
# ("/3") or with its parameter printed as raw bytes ("48-byte object <...>").
#   cmake -D LISTING=<file of --gtest_list_tests output> -P ReadableTestNames.cmake
#   cmake -D BINARY=<test program> -P ReadableTestNames.cmake
if(DEFINED BINARY)
  execute_process(COMMAND "${BINARY}" --gtest_list_tests OUTPUT_VARIABLE listing
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${status})")
  endif()
else()
  file(READ "${LISTING}" listing)
endif()
string(REPLACE "\r" "" listing "${listing}")
# Semicolons and brackets would change how the lines split into a list.
string(REGEX REPLACE "[][;]" "_" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(unreadable "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ ]+)  # GetParam\\(\\) = (.*)$")
    set(name "${CMAKE_MATCH_1}")
    set(value "${CMAKE_MATCH_2}")
    if(name MATCHES "/[0-9]+$" OR value MATCHES "-byte object")
      string(APPEND unreadable "\n  ${line}")
    endif()
  endif()
endforeach()
if(unreadable)
  message(FATAL_ERROR "Parameterised tests without readable names:${unreadable}")
endif()
