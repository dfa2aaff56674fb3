# The browser build's toolchain side: libraries compiled for WebAssembly by
# tools/web/build-deps.sh (SDL2, SDL2_image, SDL2_ttf, FreeType, and the JSON header),
# found under WRIGGLE_WEB_DEPS.
if(NOT WRIGGLE_WEB_DEPS)
  message(FATAL_ERROR "WRIGGLE_WEB_DEPS names the folder tools/web/build-deps.sh filled")
endif()
set(WRIGGLE_ASSETS_DIR "/assets")

include_directories(SYSTEM ${CMAKE_CURRENT_LIST_DIR}/compat)
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Exceptions carry the game's error messages, as on the desktop: WebAssembly's own (smaller and
# quicker than JavaScript's way of unwinding; every browser of the last years has them).
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${WRIGGLE_WEB_DEPS}/include)
# One thread: a page served over plain HTTP cannot share memory with workers.
add_library(Threads::Threads INTERFACE IMPORTED)

add_library(PkgConfig::SDL INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL INTERFACE ${WRIGGLE_WEB_DEPS}/include/SDL2 ${WRIGGLE_WEB_DEPS}/include)
target_link_libraries(PkgConfig::SDL INTERFACE
  ${WRIGGLE_WEB_DEPS}/lib/libSDL2_image.a ${WRIGGLE_WEB_DEPS}/lib/libSDL2_ttf.a
  ${WRIGGLE_WEB_DEPS}/lib/libfreetype.a
  ${WRIGGLE_WEB_DEPS}/lib/libSDL2.a)
