# wexo_dialog_test(name SOURCES ... [LINKS ...] [LABELS ...]): one QtTest
# program over the dialogs of the desktop client, run headless with the
# language table, the time zone and the locale pinned (dialog_test_support.h).
include_guard(GLOBAL)
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

add_library(wexo_dialog_testsupport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dialog_test_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_test_support.h)
target_include_directories(wexo_dialog_testsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(wexo_dialog_testsupport PUBLIC wexo_ui wexo_testsupport Qt6::Test)
set_target_properties(wexo_dialog_testsupport PROPERTIES AUTOMOC ON)
wexo_target_defaults(wexo_dialog_testsupport)

function(wexo_dialog_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE wexo_dialog_testsupport ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  wexo_target_defaults(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_LABELS)
    set(ARG_LABELS gui)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300
                       ENVIRONMENT "${UI_TEST_ENVIRONMENT}")
endfunction()
