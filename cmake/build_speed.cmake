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
# Each batch pays once for the JSON and GoogleTest templates its files share: a batch of 16
# engine sources takes about five sixths of the processor time of two batches of 8.
set(VOP_UNITY_BATCH 24 CACHE STRING "test sources in one unity batch")
set(VOP_UNITY_ENGINE_BATCH 16 CACHE STRING "engine sources in one unity batch")
# The test suites' own code is assertions and small oracles: the engine they call keeps the
# release optimisation, while their sources compile at a level that takes about half the time.
set(VOP_TEST_OPTIMISATION -O1 CACHE STRING "optimisation of the test suites' own sources")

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

# Unity batches of `size` sources for `target`. `apart` names a file listing, one a line relative
# to its folder, the sources that compile on their own: those whose file-local helpers share a
# name with another file's (a batch would see both).
function(vop_unity_batches target apart size)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                        UNITY_BUILD_BATCH_SIZE ${size})
  get_filename_component(folder "${apart}" DIRECTORY)
  file(STRINGS "${apart}" lines)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${apart}")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    set_property(SOURCE "${folder}/${line}" TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# A test suite's compile settings: its precompiled headers and its unity batches.
function(vop_fast_tests target apart)
  target_compile_options(${target} PRIVATE ${VOP_TEST_OPTIMISATION})
  target_precompile_headers(${target} PRIVATE ${VOP_PCH_TESTS})
  if(VOP_UNITY_TESTS)
    vop_unity_batches(${target} "${apart}" ${VOP_UNITY_BATCH})
  endif()
endfunction()

# Gives each definition NAME=VALUE only to the sources of `target` that mention NAME, and keeps
# those sources out of unity batches, so the paths they carry reach no other file.
function(vop_path_definitions target)
  get_target_property(sources ${target} SOURCES)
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
