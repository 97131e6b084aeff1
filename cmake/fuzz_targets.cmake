# One libFuzzer executable for each <name>_fuzz.cpp in a folder, linked to a library that was
# itself compiled with -fsanitize=fuzzer-no-link,address,undefined.
function(vop_add_fuzz_targets folder library)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*_fuzz.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${library})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  endforeach()
endfunction()
