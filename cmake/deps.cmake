# Third-party libraries. For the 32-bit build the i386 multiarch folders are searched.
if(VELMORA_M32)
  set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
  set(CMAKE_SIZEOF_VOID_P 4)
  set(FIND_LIBRARY_USE_LIB64_PATHS OFF)
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
  list(PREPEND CMAKE_PREFIX_PATH /usr/lib/i386-linux-gnu/cmake)
endif()
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
# The JPEG work meter (platform/graphics/jpeg/jpeg_work_meter.cpp) stands in front of routines of
# libjpeg-turbo's private interface (jpegint.h: the entropy decoder's start_pass and decode_mcu),
# and its cost of a decision was measured on the 2.1 series. Another version may lay that
# interface out otherwise or call it otherwise: the build says so, and the tests that read scans
# only the meter refuses (JpegWorkMeter.*, Jpeg32WorkMeter.*) tell whether it still holds.
set(VELMORA_JPEG_HOOKS_WRITTEN_FOR 2.1)
find_file(VELMORA_JCONFIG_H jconfig.h HINTS ${JPEG_INCLUDE_DIRS}
          PATH_SUFFIXES ${CMAKE_LIBRARY_ARCHITECTURE} NO_CACHE)
set(VELMORA_LIBJPEG_TURBO_VERSION "")
if(VELMORA_JCONFIG_H)
  file(STRINGS ${VELMORA_JCONFIG_H} turbo_version REGEX "^#define[ \t]+LIBJPEG_TURBO_VERSION[ \t]")
  string(REGEX REPLACE "^#define[ \t]+LIBJPEG_TURBO_VERSION[ \t]+([0-9.]+).*" "\\1"
         VELMORA_LIBJPEG_TURBO_VERSION "${turbo_version}")
endif()
if(NOT VELMORA_LIBJPEG_TURBO_VERSION MATCHES "^${VELMORA_JPEG_HOOKS_WRITTEN_FOR}\\.")
  if(VELMORA_LIBJPEG_TURBO_VERSION STREQUAL "")
    set(found "a JPEG library that is not libjpeg-turbo (no LIBJPEG_TURBO_VERSION in jconfig.h)")
  else()
    set(found "libjpeg-turbo ${VELMORA_LIBJPEG_TURBO_VERSION}")
  endif()
  message(WARNING "The JPEG work meter hooks the decoder through libjpeg-turbo's private header "
          "(jpegint.h), written and measured for libjpeg-turbo ${VELMORA_JPEG_HOOKS_WRITTEN_FOR}.x; "
          "this build uses ${found}. Check the entropy decoder's interface in jpegint.h, run the "
          "JpegWorkMeter and Jpeg32WorkMeter tests (they fail when the hooks are no longer called), "
          "and measure the cost of a decision again (kDecision in jpeg_work_meter.cpp).")
else()
  message(STATUS "JPEG work meter: libjpeg-turbo ${VELMORA_LIBJPEG_TURBO_VERSION}, the series its hooks were written for")
endif()
find_package(CURL REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(pugixml REQUIRED)
if(NOT VELMORA_FUZZ)
  find_package(GTest REQUIRED)
endif()
set(VELMORA_DUKTAPE_SOURCE /usr/share/duktape/duktape.c)
# libdeflate has no CMake package on Debian 12: its header and library are found directly.
find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
find_library(LIBDEFLATE_LIBRARY NAMES deflate REQUIRED)
add_library(libdeflate::libdeflate UNKNOWN IMPORTED)
set_target_properties(libdeflate::libdeflate PROPERTIES IMPORTED_LOCATION ${LIBDEFLATE_LIBRARY}
                      INTERFACE_INCLUDE_DIRECTORIES ${LIBDEFLATE_INCLUDE_DIR})
