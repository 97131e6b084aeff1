# One executable for each <name>_fuzz.cpp in a folder. With VOP_BUILD_FUZZ (clang) it is a
# libFuzzer target linked to a library that was itself compiled with
# -fsanitize=fuzzer-no-link,address,undefined. Otherwise it is <name>_replay, the same entry under
# a plain main that reads files, so every driver compiles and links in the ordinary build; where
# the folder holds corpus/<name without _fuzz>, replaying that corpus is a test, unless the caller
# has already registered that test with more to replay.
function(vop_add_fuzz_targets folder library)
  set(replay_main ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../engine/fuzz/replay_main.cpp)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*_fuzz.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    if(VOP_BUILD_FUZZ)
      add_executable(${name} ${src})
      target_link_libraries(${name} PRIVATE ${library})
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    else()
      string(REGEX REPLACE "_fuzz$" "" stem ${name})
      add_executable(${stem}_replay ${src} ${replay_main})
      target_link_libraries(${stem}_replay PRIVATE ${library})
      target_compile_options(${stem}_replay PRIVATE -Wall -Wextra)
      if(VOP_BUILD_TESTS AND IS_DIRECTORY ${folder}/corpus/${stem} AND NOT TEST fuzz_corpus.${stem})
        add_test(NAME fuzz_corpus.${stem} COMMAND ${stem}_replay ${folder}/corpus/${stem})
      endif()
    endif()
  endforeach()
endfunction()
