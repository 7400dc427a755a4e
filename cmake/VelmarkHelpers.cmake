# Shared compile settings for every target of the project.
function(velmark_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter
    # GCC 12 reports false overlaps inside std::basic_string at -O2.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
  if(VELMARK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(VELMARK_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(VELMARK_SANITIZE_THREADS)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# A host layer: every .cpp under host/<name>/ forms the static library host_<name>.
function(velmark_host_layer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE _hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  if(NOT _srcs)
    add_library(host_${name} INTERFACE)
    target_include_directories(host_${name} INTERFACE ${PROJECT_SOURCE_DIR}/host/${name})
    target_link_libraries(host_${name} INTERFACE ${ARG_DEPENDS})
  else()
    add_library(host_${name} STATIC ${_srcs} ${_hdrs})
    target_include_directories(host_${name} PUBLIC ${PROJECT_SOURCE_DIR}/host/${name})
    target_link_libraries(host_${name} PUBLIC ${ARG_DEPENDS})
    velmark_target_settings(host_${name})
  endif()
  add_library(Velmark::host_${name} ALIAS host_${name})
endfunction()

# One test executable per folder of tests/, registered with CTest (with LABELS, if
# given). CONCURRENCY_TESTS is a googletest filter of the executable's tests that
# run several threads: they are labelled "concurrency" as well. A parameterised
# case is registered under the name its suite gives it, never under its value.
function(velmark_test_folder name)
  cmake_parse_arguments(ARG "" "CONCURRENCY_TESTS" "LIBS;LABELS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
  velmark_target_settings(${name})
  set(_properties TIMEOUT 300)
  if(ARG_LABELS)
    list(APPEND _properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_CONCURRENCY_TESTS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "-${ARG_CONCURRENCY_TESTS}"
      PROPERTIES ${_properties})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "${ARG_CONCURRENCY_TESTS}"
      TEST_LIST ${name}_CONCURRENCY_TESTS PROPERTIES TIMEOUT 300 LABELS "${ARG_LABELS};concurrency")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${_properties})
  endif()
endfunction()

# Runs tools/velmark_gen.py on the schema table TABLE into OUTDIR as a build
# step (with OPTIONS, such as --framework). The outputs are listed at configure
# time, into the variable FILES and their sources into SOURCES; a change of the
# table, the modules it imports (DEPENDS), the generator or the table check
# regenerates, and files whose content did not change keep their time stamps.
# TARGET names a custom target of the step.
function(velmark_generate)
  cmake_parse_arguments(ARG "" "TABLE;OUTDIR;TARGET;FILES;SOURCES;COMMENT" "OPTIONS;DEPENDS" ${ARGN})
  set(_gen ${PROJECT_SOURCE_DIR}/tools/velmark_gen.py)
  # The generator's modules for families of outputs (tools/velmark_gen_*.py).
  file(GLOB _modules CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/velmark_gen_*.py)
  set(_deps ${ARG_TABLE} ${ARG_DEPENDS} ${_gen} ${_modules} ${PROJECT_SOURCE_DIR}/tools/schema_table_check.py)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_deps})
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${_gen} ${ARG_TABLE} ${ARG_OUTDIR} ${ARG_OPTIONS} --list
    OUTPUT_VARIABLE _files RESULT_VARIABLE _rc ERROR_VARIABLE _err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "velmark_gen.py ${ARG_TABLE} --list failed:\n${_err}")
  endif()
  string(REPLACE "\n" ";" _files "${_files}")
  set(_sources ${_files})
  list(FILTER _sources INCLUDE REGEX "\\.cpp$")
  add_custom_command(
    OUTPUT ${_files} ${ARG_OUTDIR}/velmark_gen.stamp
    COMMAND ${Python3_EXECUTABLE} ${_gen} ${ARG_TABLE} ${ARG_OUTDIR} ${ARG_OPTIONS}
    COMMAND ${CMAKE_COMMAND} -E touch ${ARG_OUTDIR}/velmark_gen.stamp
    DEPENDS ${_deps}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
  add_custom_target(${ARG_TARGET} DEPENDS ${ARG_OUTDIR}/velmark_gen.stamp)
  set(${ARG_FILES} ${_files} PARENT_SCOPE)
  set(${ARG_SOURCES} ${_sources} PARENT_SCOPE)
endfunction()

# Element classes written by tools/velmark_gen.py --framework from the schema
# table TABLE (with the modules it imports, DEPENDS) under OUTDIR, built with
# the table's hand-written halves (SOURCES) as the static library `target`, on
# the host layers in LIBS only.
function(velmark_framework_model target)
  cmake_parse_arguments(ARG "" "TABLE;OUTDIR" "SOURCES;LIBS;DEPENDS" ${ARGN})
  velmark_generate(TABLE ${ARG_TABLE} OUTDIR ${ARG_OUTDIR} OPTIONS --framework TARGET ${target}_generated
    DEPENDS ${ARG_DEPENDS} FILES _files SOURCES _sources COMMENT "Generating the element classes of ${target}")
  add_library(${target} STATIC ${_sources} ${ARG_SOURCES})
  add_dependencies(${target} ${target}_generated)
  target_include_directories(${target} PUBLIC ${ARG_OUTDIR}/include)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  velmark_target_settings(${target})
endfunction()
