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
# run several threads: they are labelled "concurrency" as well.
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
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_CONCURRENCY_TESTS}"
      PROPERTIES ${_properties})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_CONCURRENCY_TESTS}"
      TEST_LIST ${name}_CONCURRENCY_TESTS PROPERTIES TIMEOUT 300 LABELS "${ARG_LABELS};concurrency")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${_properties})
  endif()
endfunction()
