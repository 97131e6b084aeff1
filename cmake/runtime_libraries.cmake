# ICU, libsodium and Brotli as the targets that use them link them: shared, or, for a target
# whose VOP_STATIC_RUNTIME property is set, from their static archives. The desktop program sets
# it (vop_static_runtime below) and links the C++ runtime statically too: it starts a process for
# every job, and mapping and relocating those shared libraries was most of a small job's start.
# Tests, benchmarks and the program's modules link the shared libraries as before. Where an
# archive is missing, every target links the shared ones.
set(VOP_RUNTIME_ARCHIVES icuuc icudata sodium brotlidec brotlicommon)
set(VOP_HAVE_RUNTIME_ARCHIVES TRUE)
foreach(archive ${VOP_RUNTIME_ARCHIVES})
  find_library(VOP_ARCHIVE_${archive} NAMES lib${archive}.a)
  if(NOT VOP_ARCHIVE_${archive})
    set(VOP_HAVE_RUNTIME_ARCHIVES FALSE)
  endif()
endforeach()

set(VOP_LINKS_STATIC "$<BOOL:$<TARGET_PROPERTY:VOP_STATIC_RUNTIME>>")

# `name`: an interface target linking `shared` (a target), or, for a static-runtime target, the
# archives listed after it, in order.
function(vop_runtime_library name shared)
  add_library(${name} INTERFACE)
  if(NOT VOP_HAVE_RUNTIME_ARCHIVES)
    target_link_libraries(${name} INTERFACE ${shared})
    return()
  endif()
  target_link_libraries(${name} INTERFACE "$<$<NOT:${VOP_LINKS_STATIC}>:${shared}>")
  foreach(archive ${ARGN})
    target_link_libraries(${name} INTERFACE "$<${VOP_LINKS_STATIC}:${VOP_ARCHIVE_${archive}}>")
  endforeach()
endfunction()

vop_runtime_library(vop-icu ICU::uc icuuc icudata)
vop_runtime_library(vop-sodium PkgConfig::SODIUM sodium)
# Brotli's decoder is found with the window's libraries (desktop/shell/shell.cmake).

# Makes `target` carry the archives and the C++ runtime inside itself.
function(vop_static_runtime target)
  if(NOT VOP_HAVE_RUNTIME_ARCHIVES)
    return()
  endif()
  set_target_properties(${target} PROPERTIES VOP_STATIC_RUNTIME ON)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS} Threads::Threads m)
endfunction()
