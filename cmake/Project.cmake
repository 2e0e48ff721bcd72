# Build conventions shared by every deliverable.
#
#   project_library(NAME <lib> SOURCES ... [LIBS ...] [INCLUDES ...])
#       static library for core logic (no HAL/RTAPI headers); position independent so modules can link it.
#   project_rt_module(NAME <component> SOURCES ... [LIBS ...] [INCLUDES ...] [TEST_ONLY])
#       real-time HAL component <component>.so, installed into the HAL module directory. It exports
#       only its RTAPI entry points and module information (cmake/rt_module.ver). Unless only the
#       tests load it (TEST_ONLY), it has its manual page man/man9/<component>.9.
#   project_program(NAME <prog> SOURCES ... [LIBS ...] [INCLUDES ...])
#       user-space program, installed into bin/, with its manual page man/man1/<prog>.1.
#   project_unit_test(NAME <test> SOURCES ... [LIBS ...] [INCLUDES ...])
#       GoogleTest executable registered with CTest (label "unit"); runs under the sanitizers when enabled.
#   project_hal_test(NAME <test> SOURCES ... [LIBS ...] [MODULES <component> ...])
#       GoogleTest executable (ULAPI, linked to the HAL library) that drives the real HAL (label "hal");
#       CTest runs these one at a time; each session installs the modules it loads (hal_harness.cpp).
#   project_bench(NAME <bench> SOURCES ... [LIBS ...] [INCLUDES ...])
#       Google Benchmark executable (not a test).
#   project_thrift_idl(NAME <lib> IDL <file.thrift> SERVICE <service> PY_PACKAGE <package>)
#       C++ and Python code generated from an interface definition (see below).

set(HAL_MODULE_DIR "/usr/lib/linuxcnc/modules" CACHE PATH "Where the HAL loads real-time components from")
set(LINUXCNC_INCLUDE_DIR "/usr/include/linuxcnc" CACHE PATH "LinuxCNC headers (searched after our own)")

find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
if(PROJECT_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

set(PROJECT_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(PROJECT_SANITIZE)
  # Unit tests only: the real-time modules run inside rtapi_app and are not built in this mode.
  # Shared records keep the 32-bit x86 layout, where a double sits on a 4-byte boundary: that is the
  # format, so the alignment check is left out.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=alignment -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  set(PROJECT_HAL_TESTS OFF CACHE BOOL "" FORCE)
  set(PROJECT_BENCHMARKS OFF CACHE BOOL "" FORCE)
endif()

# The distribution's headers come after ours, so our own files win any name clash.
function(_project_common target)
  cmake_parse_arguments(P "" "" "LIBS;INCLUDES" ${ARGN})
  target_compile_options(${target} PRIVATE ${PROJECT_WARNINGS} "SHELL:-idirafter ${LINUXCNC_INCLUDE_DIR}")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${P_INCLUDES})
  if(P_LIBS)
    target_link_libraries(${target} PRIVATE ${P_LIBS})
  endif()
endfunction()

function(project_library)
  cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS;INCLUDES;PUBLIC_LIBS" ${ARGN})
  add_library(${P_NAME} STATIC ${P_SOURCES})
  _project_common(${P_NAME} LIBS ${P_LIBS} INCLUDES ${P_INCLUDES})
  target_include_directories(${P_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  if(P_PUBLIC_LIBS)
    target_link_libraries(${P_NAME} PUBLIC ${P_PUBLIC_LIBS})
  endif()
endfunction()

# Flags every real-time object is compiled with, for libraries linked into modules.
set(PROJECT_RT_DEFINITIONS RTAPI USPACE __MODULE__ SIM)
set(PROJECT_RT_OPTIONS -fno-exceptions -fno-rtti)

function(project_rt_module)
  cmake_parse_arguments(P "TEST_ONLY" "NAME" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT P_TEST_ONLY)
    set_property(GLOBAL APPEND PROPERTY PROJECT_MANUAL_PAGES man9/${P_NAME}.9)
  endif()
  if(PROJECT_SANITIZE)
    return()
  endif()
  add_library(${P_NAME} MODULE ${P_SOURCES})
  set_target_properties(${P_NAME} PROPERTIES PREFIX "" OUTPUT_NAME ${P_NAME})
  _project_common(${P_NAME} LIBS ${P_LIBS} INCLUDES ${P_INCLUDES})
  target_compile_definitions(${P_NAME} PRIVATE ${PROJECT_RT_DEFINITIONS})
  target_compile_options(${P_NAME} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  # rtapi_app loads modules with RTLD_GLOBAL: whatever a module exports binds the modules loaded
  # after it. The version script keeps the entry points alone visible, also for the static
  # libraries linked in.
  set(version_script ${CMAKE_SOURCE_DIR}/cmake/rt_module.ver)
  target_link_options(${P_NAME} PRIVATE "LINKER:--version-script=${version_script}" "LINKER:--no-undefined-version")
  set_property(TARGET ${P_NAME} APPEND PROPERTY LINK_DEPENDS ${version_script})
  install(TARGETS ${P_NAME} LIBRARY DESTINATION ${HAL_MODULE_DIR} COMPONENT hal_modules)
  set_property(GLOBAL APPEND PROPERTY PROJECT_RT_MODULES ${P_NAME})
endfunction()

function(project_program)
  cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${P_NAME} ${P_SOURCES})
  _project_common(${P_NAME} LIBS ${P_LIBS} INCLUDES ${P_INCLUDES})
  install(TARGETS ${P_NAME} RUNTIME DESTINATION bin)
  set_property(GLOBAL APPEND PROPERTY PROJECT_MANUAL_PAGES man1/${P_NAME}.1)
endfunction()

function(project_unit_test)
  cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${P_NAME} ${P_SOURCES})
  _project_common(${P_NAME} LIBS ${P_LIBS} GTest::gmock GTest::gtest_main Threads::Threads INCLUDES ${P_INCLUDES})
  add_test(NAME ${P_NAME} COMMAND ${P_NAME})
  set_tests_properties(${P_NAME} PROPERTIES LABELS unit TIMEOUT 600)
endfunction()

function(project_hal_test)
  cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS;INCLUDES;MODULES" ${ARGN})
  if(NOT PROJECT_HAL_TESTS)
    return()
  endif()
  add_executable(${P_NAME} ${P_SOURCES})
  # A HAL test is a user-space process beside the real HAL: it may reach segments and pins as ULAPI.
  _project_common(${P_NAME} LIBS ${P_LIBS} hal_harness linuxcnchal GTest::gmock GTest::gtest_main
                  Threads::Threads INCLUDES ${P_INCLUDES})
  target_compile_definitions(${P_NAME} PRIVATE ULAPI)
  if(P_MODULES)
    add_dependencies(${P_NAME} ${P_MODULES})
  endif()
  add_test(NAME ${P_NAME} COMMAND ${P_NAME})
  set_tests_properties(${P_NAME} PROPERTIES LABELS hal TIMEOUT 600
    RESOURCE_LOCK machine_hal)
endfunction()

function(project_bench)
  cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT PROJECT_BENCHMARKS)
    return()
  endif()
  add_executable(${P_NAME} ${P_SOURCES})
  _project_common(${P_NAME} LIBS ${P_LIBS} benchmark::benchmark_main Threads::Threads INCLUDES ${P_INCLUDES})
endfunction()

# Registers every test and benchmark source found by convention below a deliverable's directory:
#   <DIR>/tests/<name>_test.cpp      -> unit test  <PREFIX>_<name>
#   <DIR>/tests/hal/<name>_test.cpp  -> HAL test   <PREFIX>_hal_<name>
#   <DIR>/bench/<name>.cpp           -> benchmark  <PREFIX>_bench_<name>
# so that several people can add tests to one deliverable without touching its CMakeLists.
function(project_conventional_tests)
  cmake_parse_arguments(P "" "PREFIX;DIR" "LIBS;HAL_LIBS;MODULES" ${ARGN})
  file(GLOB unit_tests CONFIGURE_DEPENDS ${P_DIR}/tests/*_test.cpp)
  foreach(src ${unit_tests})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    project_unit_test(NAME ${P_PREFIX}_${stem} SOURCES ${src} LIBS ${P_LIBS})
  endforeach()
  file(GLOB hal_tests CONFIGURE_DEPENDS ${P_DIR}/tests/hal/*_test.cpp)
  foreach(src ${hal_tests})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    project_hal_test(NAME ${P_PREFIX}_hal_${stem} SOURCES ${src} LIBS ${P_LIBS} ${P_HAL_LIBS} MODULES ${P_MODULES})
  endforeach()
  file(GLOB benches CONFIGURE_DEPENDS ${P_DIR}/bench/*.cpp)
  foreach(src ${benches})
    get_filename_component(stem ${src} NAME_WE)
    project_bench(NAME ${P_PREFIX}_bench_${stem} SOURCES ${src} LIBS ${P_LIBS})
  endforeach()
endfunction()

# Code generated from a Thrift interface definition; the .thrift file is the source and nothing
# generated is edited. The C++ units <stem>_types and <SERVICE> (stem: the file's name) are built
# into the static library <NAME>; the Python bindings, used by the cross-language tests, land in
# ${<NAME upper-cased>_PY_DIR}/<PY_PACKAGE> (the definition's py namespace, or its stem when it has
# none), target <NAME>_py, and ${<NAME upper-cased>_PY_STAMP} is their service module. No constants
# unit is built: the definitions here declare no constants, and the compiler writes none then.
function(project_thrift_idl)
  cmake_parse_arguments(P "" "NAME;IDL;SERVICE;PY_PACKAGE" "" ${ARGN})
  find_program(THRIFT_COMPILER thrift REQUIRED)
  if(NOT TARGET PkgConfig::THRIFT)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(THRIFT REQUIRED IMPORTED_TARGET GLOBAL thrift)
  endif()

  get_filename_component(idl ${P_IDL} ABSOLUTE)
  get_filename_component(stem ${idl} NAME_WE)
  set(cpp_dir ${CMAKE_CURRENT_BINARY_DIR}/gen-cpp)
  set(py_dir ${CMAKE_CURRENT_BINARY_DIR}/gen-py)
  set(cpp_sources ${cpp_dir}/${stem}_types.cpp ${cpp_dir}/${P_SERVICE}.cpp)
  set(cpp_headers ${cpp_dir}/${stem}_types.h ${cpp_dir}/${P_SERVICE}.h)

  add_custom_command(
    OUTPUT ${cpp_sources} ${cpp_headers}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${cpp_dir}
    COMMAND ${THRIFT_COMPILER} --gen cpp:no_skeleton -out ${cpp_dir} ${idl}
    DEPENDS ${idl}
    COMMENT "Generating C++ from ${stem}.thrift"
    VERBATIM)
  add_library(${P_NAME} STATIC ${cpp_sources})
  target_include_directories(${P_NAME} PUBLIC ${cpp_dir})
  target_link_libraries(${P_NAME} PUBLIC PkgConfig::THRIFT Threads::Threads)
  # Enumeration fields keep whatever value the peer sent, also one outside the enumeration: the
  # generated code stores it in the enum type, so the sanitizers' enum check does not apply here.
  if(PROJECT_SANITIZE)
    target_compile_options(${P_NAME} PUBLIC -fno-sanitize=enum)
  endif()

  set(py_stamp ${py_dir}/${P_PY_PACKAGE}/${P_SERVICE}.py)
  add_custom_command(
    OUTPUT ${py_stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${py_dir}
    COMMAND ${THRIFT_COMPILER} --gen py -out ${py_dir} ${idl}
    DEPENDS ${idl}
    COMMENT "Generating Python from ${stem}.thrift"
    VERBATIM)
  add_custom_target(${P_NAME}_py ALL DEPENDS ${py_stamp})

  string(TOUPPER ${P_NAME} prefix)
  set(${prefix}_PY_DIR ${py_dir} PARENT_SCOPE)
  set(${prefix}_PY_STAMP ${py_stamp} PARENT_SCOPE)
endfunction()
