# Helpers that keep each folder's CMakeLists.txt a few lines long.

set(MELODARA_WARNINGS -Wall -Wextra)

# melodara_headers(TARGET SCOPE [ONLY headers...]): the target sees the
# headers of the folder it is declared in as "<folder>/<name>.h", through a
# folder of links in the build tree that holds those headers and nothing
# else (with ONLY, just the headers named). A library thus reaches only its
# own headers and those of the libraries it links: an include that reaches
# up a layer finds no file.
function(melodara_headers target scope)
  cmake_parse_arguments(ARG "" "" "ONLY" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_ONLY)
    string(MAKE_C_IDENTIFIER "${target}" id)
    list(TRANSFORM ARG_ONLY PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE headers)
  else()
    string(MAKE_C_IDENTIFIER "${folder}" id)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  set(root ${CMAKE_BINARY_DIR}/headers/${id})
  get_property(staged GLOBAL PROPERTY MELODARA_HEADERS_${id})
  if(NOT staged)
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS headers)
      get_filename_component(file ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${folder}/${file} SYMBOLIC)
    endforeach()
    set_property(GLOBAL PROPERTY MELODARA_HEADERS_${id} TRUE)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# melodara_pkg(TARGET SCOPE modules...): links the pkg-config modules.
function(melodara_pkg target scope)
  foreach(pkg IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "${pkg}" id)
    pkg_check_modules(PC_${id} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${target} ${scope} PkgConfig::PC_${id})
  endforeach()
endfunction()

# melodara_library(NAME SOURCES... [DEPS targets...] [PKG modules...])
# The libraries of DEPS are seen by the library's users too. Its outside
# libraries (pkg-config modules of PKG) are its own: only its sources
# compile against them. A module its public headers name is linked with
# melodara_pkg(NAME PUBLIC ...) instead.
function(melodara_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PKG" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MELODARA_WARNINGS})
  melodara_headers(${name} PUBLIC)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  melodara_pkg(${name} PRIVATE ${ARG_PKG})
endfunction()

# melodara_module(NAME FILE file-name OUTPUT_DIR dir SOURCES... [DEPS targets...])
# A module (shared object) loaded at run time under its file name. Only what
# it marks with default visibility leaves it; the static libraries it links
# stay its own.
function(melodara_module name)
  cmake_parse_arguments(ARG "" "FILE;OUTPUT_DIR" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MELODARA_WARNINGS} -fvisibility=hidden)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE "LINKER:--exclude-libs,ALL" "LINKER:--no-undefined")
  string(REGEX MATCH "^[^.]+" stem ${ARG_FILE})
  string(REGEX REPLACE "^[^.]+" "" suffix ${ARG_FILE})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${stem} SUFFIX ${suffix}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
endfunction()

# melodara_lazy_module(NAME FILE file-name SOURCES... [DEPS targets...])
# A module that the program's code loads at its first use (com::LazyModule)
# from the folder of the running program: built into build/app and copied
# beside the tests and the benchmarks, which every program is built with.
function(melodara_lazy_module name)
  melodara_module(${name} OUTPUT_DIR ${CMAKE_BINARY_DIR}/app ${ARGN})
  melodara_headers(${name} PRIVATE)
  foreach(folder tests bench)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${folder}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/${folder}/)
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MELODARA_LAZY_MODULES ${name})
endfunction()

# Every program of the folder and the folders below it is built with the
# lazy modules (called once every folder has been added).
function(melodara_programs_need_lazy_modules folder)
  get_property(modules GLOBAL PROPERTY MELODARA_LAZY_MODULES)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      add_dependencies(${target} ${modules})
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    melodara_programs_need_lazy_modules(${subfolder})
  endforeach()
endfunction()

# melodara_test(NAME SOURCES... [DEPS targets...] [LABELS label] [TIMEOUT seconds])
# Test binaries land in build/tests; each GoogleTest case becomes a CTest test.
function(melodara_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MELODARA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_started_threads GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # A test skipped for a missing facility counts as skipped, not passed.
  set(props TIMEOUT ${ARG_TIMEOUT} SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(ARG_LABELS)
    # A list would be flattened into the properties that follow it.
    list(LENGTH ARG_LABELS label_count)
    if(label_count GREATER 1)
      message(FATAL_ERROR "${name}: one label per test program")
    endif()
    list(APPEND props LABELS ${ARG_LABELS})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ${props}
    ENVIRONMENT "MELODARA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

include(GoogleTest)
