# Compile time. A whole build on two cores has to leave room for the tests inside CI's limit, so:
# - the compiler cache, when one is installed, with paths taken relative to the folder above the
#   checkout, so that a fresh clone beside this one reuses what was compiled here;
# - precompiled headers (GoogleTest, nlohmann/json, the standard containers) for the large targets;
# - unity batches for the engine library and the test suites, which share one parse of those
#   headers and one copy of the JSON templates per batch instead of one per file (turn them off
#   with -DVOP_UNITY_ENGINE=OFF -DVOP_UNITY_TESTS=OFF when editing a few files again and again).
# Paths that name this checkout or its build folder are compile definitions of the few files that
# use them (vop_path_definitions), so that every other file compiles the same in any clone.

option(VOP_USE_CCACHE "compile through ccache when it is installed" ON)
option(VOP_UNITY_TESTS "compile the test suites in unity batches" ON)
option(VOP_UNITY_ENGINE "compile the engine library in unity batches" ON)
# Each batch pays once for the JSON and GoogleTest templates its files share: a batch of 32
# engine sources takes about seven eighths of the processor time of two batches of 16.
set(VOP_UNITY_BATCH 24 CACHE STRING "test sources in one unity batch")
set(VOP_UNITY_ENGINE_BATCH 32 CACHE STRING "engine sources in one unity batch")
# The test suites' own code is mostly assertions: the engine they call keeps the release
# optimisation, while their sources compile unoptimised, in about two thirds of the time -O1
# takes. The few whose own loops do real work (dense oracles, long generated programs) are listed
# beside the unity list in optimised.txt and keep -O1, which runs them several times faster.
set(VOP_TEST_OPTIMISATION -O0 CACHE STRING "optimisation of the test suites' own sources")
set(VOP_TEST_OPTIMISATION_HEAVY -O1 CACHE STRING "optimisation of the tests listed in optimised.txt")

# GCC collects its garbage each time its heap grows by a share of what it holds; a unity batch of
# tests grows to a gigabyte and a half, collected again and again. Collecting only past a
# gigabyte takes a tenth off a batch's time for about a third more memory (about 1.6 GB for the
# largest, on machines of 24 GB); the objects are the same.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:--param=ggc-min-expand=100;--param=ggc-min-heapsize=1048576>")
endif()

find_program(VOP_CCACHE_PROGRAM ccache)
if(VOP_USE_CCACHE AND VOP_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  get_filename_component(VOP_CCACHE_BASE "${CMAKE_SOURCE_DIR}/.." ABSOLUTE)
  set(VOP_CCACHE_LAUNCHER ${CMAKE_COMMAND} -E env "CCACHE_BASEDIR=${VOP_CCACHE_BASE}"
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${VOP_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${VOP_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VOP_CCACHE_LAUNCHER})
endif()

# The headers nearly every engine file parses.
set(VOP_PCH_ENGINE
  <algorithm> <array> <cstddef> <cstdint> <functional> <map> <memory> <optional> <string>
  <string_view> <utility> <variant> <vector> <nlohmann/json.hpp>)
set(VOP_PCH_TESTS ${VOP_PCH_ENGINE} <gtest/gtest.h>)

# The sources a list file names, one a line relative to its folder ('#' starts a comment), as
# absolute paths in `out`; the list is a configure dependency, and a name not there stops it.
function(vop_source_list list out)
  get_filename_component(folder "${list}" DIRECTORY)
  file(STRINGS "${list}" lines)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list}")
  set(sources "")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT EXISTS "${folder}/${line}")
      message(FATAL_ERROR "${list} names ${line}, which is not there")
    endif()
    list(APPEND sources "${folder}/${line}")
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Unity batches of `size` sources for `target`. `apart` names a file listing, one a line relative
# to its folder, the sources that compile on their own: those whose file-local helpers share a
# name with another file's (a batch would see both).
function(vop_unity_batches target apart size)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                        UNITY_BUILD_BATCH_SIZE ${size})
  vop_source_list("${apart}" apart_sources)
  foreach(source ${apart_sources})
    set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# A test suite's compile settings: its precompiled headers and its unity batches. The sources
# named in optimised.txt beside `apart` move to an object library of their own, `target`-optimised,
# compiled at VOP_TEST_OPTIMISATION_HEAVY with its own precompiled headers and batches (one
# precompiled header serves one optimisation level). Call it after the target's sources, include
# folders, options and libraries are set.
#
# FIRST names libraries whose objects the link reads before the tests' own: of two copies of an
# inline function or template (a vector's growth, a JSON parser), the linker keeps the first it
# meets, and the library's code would otherwise run the tests' unoptimised copies.
function(vop_fast_tests target apart)
  cmake_parse_arguments(PARSE_ARGV 2 fast "" "" "FIRST")
  foreach(library ${fast_FIRST})
    target_link_options(${target} PRIVATE "LINKER:--whole-archive,$<TARGET_FILE:${library}>,--no-whole-archive")
  endforeach()
  get_filename_component(folder "${apart}" DIRECTORY)
  set(heavy "")
  if(EXISTS "${folder}/optimised.txt")
    vop_source_list("${folder}/optimised.txt" heavy)
  endif()
  if(heavy)
    get_target_property(sources ${target} SOURCES)
    list(REMOVE_ITEM sources ${heavy})
    set_property(TARGET ${target} PROPERTY SOURCES ${sources})
    set(optimised ${target}-optimised)
    add_library(${optimised} OBJECT ${heavy})
    foreach(property INCLUDE_DIRECTORIES COMPILE_OPTIONS COMPILE_DEFINITIONS)
      get_target_property(value ${target} ${property})
      if(value)
        set_property(TARGET ${optimised} PROPERTY ${property} ${value})
      endif()
    endforeach()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    target_link_libraries(${optimised} PRIVATE ${libraries})
    vop_test_compile(${optimised} ${VOP_TEST_OPTIMISATION_HEAVY} "${apart}")
    target_link_libraries(${target} PRIVATE ${optimised})
  endif()
  vop_test_compile(${target} ${VOP_TEST_OPTIMISATION} "${apart}")
endfunction()

# Test sources of `target` at optimisation `level`, over the tests' precompiled headers, in unity
# batches unless they are turned off.
function(vop_test_compile target level apart)
  target_compile_options(${target} PRIVATE ${level})
  target_precompile_headers(${target} PRIVATE ${VOP_PCH_TESTS})
  if(VOP_UNITY_TESTS)
    vop_unity_batches(${target} "${apart}" ${VOP_UNITY_BATCH})
  endif()
endfunction()

# Gives each definition NAME=VALUE only to the sources of `target` that mention NAME, and keeps
# those sources out of unity batches, so the paths they carry reach no other file.
function(vop_path_definitions target)
  get_target_property(sources ${target} SOURCES)
  if(TARGET ${target}-optimised)
    get_target_property(heavy ${target}-optimised SOURCES)
    list(APPEND sources ${heavy})
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(definition ${ARGN})
    string(REGEX REPLACE "=.*" "" name "${definition}")
    foreach(source ${sources})
      if(NOT IS_ABSOLUTE "${source}")
        set(source "${source_dir}/${source}")
      endif()
      if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR NOT EXISTS "${source}")
        continue()
      endif()
      file(STRINGS "${source}" uses REGEX "${name}" LIMIT_COUNT 1)
      if(uses)
        set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS "${definition}")
        set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
      endif()
    endforeach()
  endforeach()
endfunction()
