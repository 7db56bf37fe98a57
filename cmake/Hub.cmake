# Shared helpers for the project's targets.

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # -Wrestrict is off: g++ 12 reports false positives on std::string at -O2.
  set(HUB_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-restrict -Werror)
else()
  set(HUB_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror)
endif()

# hub_library(NAME DIR [DEPS ...]) : one static library from every .cpp under DIR (recursively).
function(hub_library name dir)
  cmake_parse_arguments(HL "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_compile_options(${name} PRIVATE ${HUB_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${HL_DEPS} PRIVATE ${HL_PRIVATE_DEPS})
endfunction()

# hub_module(NAME DIR [DEPS ...]) : a library of the system (src/): every .cpp under DIR, recursively.
# Headers are included by their path below src/ ("HUD/DataBase/Sqlite/SqliteDataBase.h") or the repo root.
function(hub_module name dir)
  cmake_parse_arguments(HM "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(ex ${HM_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    # Nothing compiled yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${HM_DEPS} ${HM_PRIVATE_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_compile_options(${name} PRIVATE ${HUB_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${HM_DEPS} PRIVATE ${HM_PRIVATE_DEPS})
endfunction()

# hub_test(NAME SOURCES... LIBS ...) : a GoogleTest executable registered with CTest.
function(hub_test name)
  cmake_parse_arguments(HT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${HT_SOURCES})
  target_compile_options(${name} PRIVATE ${HUB_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${HT_LIBS} hub_testsupport GTest::gtest_main GTest::gmock Threads::Threads)
  if(TARGET hub_resources)
    add_dependencies(${name} hub_resources)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "HUB_RESOURCES=${PROJECT_BINARY_DIR}/resources")
endfunction()

# hub_bench(NAME SOURCES... LIBS ...)
function(hub_bench name)
  cmake_parse_arguments(HB "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${HB_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${HB_LIBS} hub_testsupport benchmark::benchmark Threads::Threads)
endfunction()
