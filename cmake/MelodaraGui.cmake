# melodara_gui_test(NAME SOURCES... [DEPS targets...]): a window test with
# its own main (the toolkit must start before the tests run). Each test runs
# on an X server of its own (tests/support/own_display.sh), so that its input
# and focus meet no other test's. SERIAL: the tests run alone.
find_package(X11 REQUIRED)
# One precompiled toolkit header for every window test, built as the test
# programs are (position-independent executables, the compiler's default).
if(NOT TARGET melodara_gui_pch)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/gui_pch.cpp CONTENT "")
  add_library(melodara_gui_pch OBJECT ${CMAKE_BINARY_DIR}/gui_pch.cpp)
  target_compile_options(melodara_gui_pch PRIVATE ${MELODARA_WARNINGS})
  set_target_properties(melodara_gui_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  # The sound and toolkit libraries' flags define _REENTRANT in most test
  # programs; a header precompiled without it is refused, so the header and
  # every window test define it.
  target_compile_definitions(melodara_gui_pch PRIVATE _REENTRANT)
  target_precompile_headers(melodara_gui_pch PRIVATE <wx/wx.h>)
endif()
function(melodara_gui_test name)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;DEPS" ${ARGN})
  set(serial)
  if(ARG_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MELODARA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_started_threads GTest::gtest X11::X11)
  target_compile_definitions(${name} PRIVATE _REENTRANT)
  target_precompile_headers(${name} REUSE_FROM melodara_gui_pch)
  # GoogleTest's discovery runs every test through the target's emulator.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/support/own_display.sh)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES TIMEOUT 120 LABELS gui ${serial} SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
    ENVIRONMENT "MELODARA_SOURCE_DIR=${CMAKE_SOURCE_DIR};MELODARA_BUILD_DIR=${CMAKE_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
