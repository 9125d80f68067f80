# libpng for the Windows build: the static libpng16 that scripts/build_libpng_mingw.sh
# cross-builds into PALDEX_LIBPNG_PREFIX, with MinGW's static zlib, offered as the imported
# target paldex_png. Sets PALDEX_HAVE_PNG ON when found, OFF (with a message) when not.

set(PALDEX_LIBPNG_PREFIX "${CMAKE_SOURCE_DIR}/build/deps/libpng-mingw" CACHE PATH
    "Install prefix of the MinGW libpng built by scripts/build_libpng_mingw.sh")
set(PALDEX_MINGW_ZLIB "/usr/i686-w64-mingw32/lib/libz.a" CACHE FILEPATH
    "Static zlib of MinGW-w64 (Debian libz-mingw-w64-dev)")

# Plain existence checks rather than find_library: the cross toolchain confines find_* to the
# MinGW root, and the prefix lives in our own build folder.
get_filename_component(_paldex_png_prefix "${PALDEX_LIBPNG_PREFIX}" ABSOLUTE
                       BASE_DIR "${CMAKE_SOURCE_DIR}")
set(_paldex_png_lib "${_paldex_png_prefix}/lib/libpng16.a")
set(_paldex_png_inc "${_paldex_png_prefix}/include")

if(TARGET paldex_png)
  set(PALDEX_HAVE_PNG ON)
elseif(EXISTS "${_paldex_png_lib}" AND EXISTS "${_paldex_png_inc}/png.h"
       AND EXISTS "${PALDEX_MINGW_ZLIB}")
  add_library(paldex_png STATIC IMPORTED)
  set_target_properties(paldex_png PROPERTIES
    IMPORTED_LOCATION "${_paldex_png_lib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_paldex_png_inc}"
    INTERFACE_LINK_LIBRARIES "${PALDEX_MINGW_ZLIB}")
  set(PALDEX_HAVE_PNG ON)
else()
  message(STATUS "libpng for Windows not found in ${_paldex_png_prefix} "
                 "(run scripts/build_libpng_mingw.sh); building without PNG")
  set(PALDEX_HAVE_PNG OFF)
endif()

unset(_paldex_png_prefix)
unset(_paldex_png_lib)
unset(_paldex_png_inc)
