# The window's platform layer: GTK 3 with WebKitGTK 4.1, and the page packed into the executable
# by a host tool of our own (Brotli). Included by desktop/CMakeLists.txt after vop-desktop exists.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
pkg_check_modules(BROTLI_DEC REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(BROTLI_ENC REQUIRED IMPORTED_TARGET libbrotlienc)
vop_runtime_library(vop-brotli-dec PkgConfig::BROTLI_DEC brotlidec brotlicommon)

# Settings of the build that the configuration text carries.
set(VOP_APP_IDENTIFIER "dev.caldra.desktop" CACHE STRING "the application identifier (reverse-domain name)")
set(VOP_CONFIG_SCHEMA "https://caldra.example/schema/config-2.json" CACHE STRING "the configuration schema's URL")
set(VOP_APP_COPYRIGHT "Copyright the Caldra developers" CACHE STRING "the copyright line of the package")
set(VOP_APP_PUBLISHER "the Caldra developers" CACHE STRING "the publisher of the package")
set(VOP_APP_HOMEPAGE "https://caldra.example" CACHE STRING "the maker's page")
set(VOP_UPDATE_HOST "updates.caldra.example" CACHE STRING "the host of the update feed (HTTPS)")
set(VOP_UPDATE_PUBKEY "" CACHE STRING "the update key: a minisign public-key file, Base64 (152 characters); empty: this build does not update itself")
set(VOP_UPDATE_ENDPOINT "https://${VOP_UPDATE_HOST}/caldra-desktop/latest.json" CACHE STRING
    "the update feed (https://; http://127.0.0.1 only for tests)")
set(VOP_INSTALLER_KIND "" CACHE STRING "the installer that puts this copy on a computer: appimage, or empty (source, deb, rpm)")
set(VOP_SERVICE_URL "" CACHE STRING "the quantum job service's base URL (HTTPS); empty: no service")

foreach(setting VOP_APP_IDENTIFIER VOP_CONFIG_SCHEMA VOP_APP_COPYRIGHT VOP_APP_PUBLISHER VOP_APP_HOMEPAGE
        VOP_UPDATE_HOST VOP_UPDATE_PUBKEY VOP_UPDATE_ENDPOINT VOP_SERVICE_URL)
  if("${${setting}}" MATCHES "[\"\\\\\n\r\t]")
    message(FATAL_ERROR "${setting}: quotes, backslashes and line breaks cannot go into the configuration: remove them")
  endif()
endforeach()
if(NOT VOP_UPDATE_PUBKEY STREQUAL "" AND NOT VOP_UPDATE_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "VOP_UPDATE_PUBKEY: an update key is Base64 text: set the Base64 of the minisign public-key file")
endif()

if(NOT VOP_UPDATE_ENDPOINT MATCHES "^(https://|http://127\\.0\\.0\\.1[:/])")
  message(FATAL_ERROR "VOP_UPDATE_ENDPOINT: the update feed is reached over https:// (http://127.0.0.1 only for tests)")
endif()
if(NOT VOP_INSTALLER_KIND STREQUAL "" AND NOT VOP_INSTALLER_KIND STREQUAL "appimage")
  message(FATAL_ERROR "VOP_INSTALLER_KIND: set appimage or leave it empty (a deb or rpm is updated by its package manager)")
endif()
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/shell/update_settings.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS VOP_INSTALLER_KIND="${VOP_INSTALLER_KIND}")

set(VOP_CONNECT_SOURCES "'self'")
if(NOT VOP_SERVICE_URL STREQUAL "")
  if(NOT VOP_SERVICE_URL MATCHES "^(https://[A-Za-z0-9.-]+(:[0-9]+)?)(/.*)?$")
    message(FATAL_ERROR "VOP_SERVICE_URL: the job service's address starts with https:// and a host")
  endif()
  string(APPEND VOP_CONNECT_SOURCES " ${CMAKE_MATCH_1}")
endif()
string(JOIN "; " VOP_CSP
  "default-src 'self'" "script-src 'self'" "style-src 'self' 'unsafe-inline'" "img-src 'self' data:"
  "connect-src ${VOP_CONNECT_SOURCES}" "worker-src 'self' blob:")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/shell/app_config.json.in ${CMAKE_CURRENT_BINARY_DIR}/app_config.json @ONLY)

# The page: built by esbuild from caldra/ into caldra/dist before it is packed (a changed source
# rebuilds it); the placeholder only when this checkout has no page sources or no Node.js.
set(VOP_PAGE_FILES index.html caldra.js caldra.css tokens.css worker.js)
set(VOP_PAGE_SOURCE ${CMAKE_SOURCE_DIR}/caldra)
find_program(VOP_NODE node)
if(EXISTS ${VOP_PAGE_SOURCE}/package.json AND VOP_NODE)
  set(VOP_PAGE_DIR ${VOP_PAGE_SOURCE}/dist)
  file(GLOB_RECURSE VOP_PAGE_INPUTS CONFIGURE_DEPENDS ${VOP_PAGE_SOURCE}/src/*.js)
  list(APPEND VOP_PAGE_INPUTS ${VOP_PAGE_SOURCE}/build.mjs ${VOP_PAGE_SOURCE}/index.html
       ${VOP_PAGE_SOURCE}/tokens.css ${VOP_PAGE_SOURCE}/caldra.css ${VOP_PAGE_SOURCE}/package-lock.json)
  list(TRANSFORM VOP_PAGE_FILES PREPEND ${VOP_PAGE_DIR}/ OUTPUT_VARIABLE VOP_PAGE_OUTPUTS)
  add_custom_command(OUTPUT ${VOP_PAGE_OUTPUTS}
    COMMAND ${VOP_NODE} ${VOP_PAGE_SOURCE}/build.mjs --out ${VOP_PAGE_DIR} --service "${VOP_SERVICE_URL}"
    DEPENDS ${VOP_PAGE_INPUTS}
    WORKING_DIRECTORY ${VOP_PAGE_SOURCE}
    COMMENT "Building the page into ${VOP_PAGE_DIR}"
    VERBATIM)
  add_custom_target(caldra-page DEPENDS ${VOP_PAGE_OUTPUTS})
else()
  message(STATUS "The page's sources or Node.js are missing: the window shows the placeholder page")
  set(VOP_PAGE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/shell/placeholder)
endif()
list(TRANSFORM VOP_PAGE_FILES PREPEND ${VOP_PAGE_DIR}/ OUTPUT_VARIABLE VOP_PAGE_PATHS)

add_executable(pack_assets ${CMAKE_CURRENT_SOURCE_DIR}/shell/pack/pack_assets.cpp)
target_link_libraries(pack_assets PRIVATE PkgConfig::BROTLI_ENC PkgConfig::SODIUM)
target_compile_options(pack_assets PRIVATE -Wall -Wextra)

set(VOP_PACKED_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/packed_assets.cpp)
add_custom_command(OUTPUT ${VOP_PACKED_SOURCE}
  COMMAND pack_assets ${VOP_PACKED_SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/app_config.json ${VOP_PAGE_DIR}
  DEPENDS pack_assets ${CMAKE_CURRENT_BINARY_DIR}/app_config.json ${VOP_PAGE_PATHS}
  COMMENT "Packing the page's five files from ${VOP_PAGE_DIR}"
  VERBATIM)
target_sources(vop-desktop PRIVATE ${VOP_PACKED_SOURCE})
target_link_libraries(vop-desktop PRIVATE vop-brotli-dec ${CMAKE_DL_LIBS})

# A part of the program built as a module beside the executable, so that the modes that do not
# use it load none of its libraries: `library`, a static library of `sources` (linked whole by
# the tests), and `module`, the shared object `file` of `entry` and that library, which takes
# everything else from the executable (it exports its symbols for its modules) while its own
# definitions bind inside it. Building the executable builds its modules.
function(vop_add_desktop_module library module file entry)
  add_library(${library} STATIC ${ARGN})
  set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${library} PUBLIC $<TARGET_PROPERTY:vop-desktop,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(${library} PUBLIC $<TARGET_PROPERTY:vop-desktop,INTERFACE_COMPILE_DEFINITIONS>)
  target_compile_options(${library} PRIVATE -Wall -Wextra)
  add_library(${module} MODULE ${entry})
  get_filename_component(base ${file} NAME_WLE)
  set_target_properties(${module} PROPERTIES PREFIX "" OUTPUT_NAME ${base} SUFFIX .so
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${module} PRIVATE ${library})
  target_link_options(${module} PRIVATE -Wl,-Bsymbolic)
  target_compile_options(${module} PRIVATE -Wall -Wextra)
  add_dependencies(vop-quantum-desktop ${module})
endfunction()

# The window's code, the one part that needs GTK and WebKit, loaded when the window opens.
set(VOP_WINDOW_MODULE vop-quantum-desktop-window.so)
vop_add_desktop_module(vop-window vop-window-module ${VOP_WINDOW_MODULE} ${CMAKE_CURRENT_SOURCE_DIR}/shell/window_entry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/window.cpp ${CMAKE_CURRENT_SOURCE_DIR}/shell/app_scheme.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/script_bridge.cpp)
target_link_libraries(vop-window PUBLIC PkgConfig::WEBKIT)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/shell/window_module.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS VOP_WINDOW_MODULE="${VOP_WINDOW_MODULE}")

# The network's code (libcurl, the bridge's own server), loaded by the executable's forwarders
# (net_forward.cpp, linked into the executable alone) the first time a mode reaches the network.
set(VOP_NET_MODULE vop-quantum-desktop-net.so)
vop_add_desktop_module(vop-net vop-net-module ${VOP_NET_MODULE} ${CMAKE_CURRENT_SOURCE_DIR}/shell/net_entry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/http_client.cpp ${CMAKE_CURRENT_SOURCE_DIR}/shell/bridge.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/loopback_server.cpp)
target_link_libraries(vop-net PUBLIC PkgConfig::CURL PkgConfig::SODIUM Threads::Threads)
add_library(vop-net-forward STATIC ${CMAKE_CURRENT_SOURCE_DIR}/shell/net_forward.cpp)
target_include_directories(vop-net-forward PRIVATE $<TARGET_PROPERTY:vop-desktop,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(vop-net-forward PRIVATE VOP_NET_MODULE="${VOP_NET_MODULE}"
                           $<TARGET_PROPERTY:vop-desktop,INTERFACE_COMPILE_DEFINITIONS>)
target_compile_options(vop-net-forward PRIVATE -Wall -Wextra)

if(VOP_BUILD_TESTS)
  # The window's own tests run with a display: CTest wraps them in xvfb-run, one at a time. The
  # server keeps running when its last client goes (-noreset): a test that starts the window twice
  # would otherwise meet the server resetting as the first one closes, and find no display.
  add_executable(desktop-window-tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/window/window_test.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/tests/window/window_main.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/tests/window/window_page.cpp)
  target_link_libraries(desktop-window-tests PRIVATE vop-window vop-desktop vop-net GTest::gtest Threads::Threads)
  target_compile_options(desktop-window-tests PRIVATE -Wall -Wextra)
  find_program(VOP_XVFB_RUN xvfb-run)
  if(VOP_XVFB_RUN)
    set_property(TARGET desktop-window-tests PROPERTY CROSSCOMPILING_EMULATOR
                 ${VOP_XVFB_RUN} -a -s "-screen 0 1600x1200x24 -noreset")
  else()
    target_compile_definitions(desktop-window-tests PRIVATE VOP_NO_XVFB_RUN=1)
  endif()
  gtest_discover_tests(desktop-window-tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES RESOURCE_LOCK display TIMEOUT 400
    ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/.config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/.local/share;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-home/.cache;GSETTINGS_BACKEND=memory;NO_AT_BRIDGE=1;MESA_SHADER_CACHE_DISABLE=true")
endif()

if(VOP_BUILD_TESTS)
  # The asset tests compare what is served with the files that were packed.
  vop_path_definitions(desktop-tests VOP_PAGE_DIR="${VOP_PAGE_DIR}")
  target_link_libraries(desktop-tests PRIVATE PkgConfig::BROTLI_DEC)
endif()
