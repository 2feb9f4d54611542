# The codec libraries that most runs never need (HEIC/AVIF, JPEG XL, TIFF, GIF, WebP, and lcms2
# for colour profiles), opened by the decoders on first use instead of linked: their sonames, read from the files pkg-config found, for the
# decoders; the packages that hold them, for the Debian package's dependencies.

# Sets <prefix>_SONAME and <prefix>_FILE for the library lib<name>.so among a pkg-config
# module's link libraries.
function(ordelux_codec_library prefix name link_libraries)
  set(found "")
  foreach(candidate IN LISTS link_libraries)
    get_filename_component(file_name "${candidate}" NAME)
    if(file_name STREQUAL "lib${name}.so")
      set(found "${candidate}")
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "lib${name}.so is not among the libraries pkg-config gives: ${link_libraries}")
  endif()
  if(NOT CMAKE_READELF)
    message(FATAL_ERROR "readelf was not found: it reads the soname of ${found}")
  endif()
  execute_process(COMMAND ${CMAKE_READELF} -d "${found}" OUTPUT_VARIABLE dynamic
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT dynamic MATCHES "Library soname: \\[([^]]+)\\]")
    message(FATAL_ERROR "no soname in ${found} (${CMAKE_READELF} -d: ${errors})")
  endif()
  set(${prefix}_SONAME "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${prefix}_FILE "${found}" PARENT_SCOPE)
endfunction()

ordelux_codec_library(ORDELUX_LIBHEIF heif "${HEIF_LINK_LIBRARIES}")
ordelux_codec_library(ORDELUX_LIBJXL jxl "${JXL_LINK_LIBRARIES}")
ordelux_codec_library(ORDELUX_LIBJXL_THREADS jxl_threads "${JXL_LINK_LIBRARIES}")
ordelux_codec_library(ORDELUX_LIBTIFF tiff "${TIFF_LINK_LIBRARIES}")
ordelux_codec_library(ORDELUX_LIBGIF gif "${GIF_LIBRARIES}")
ordelux_codec_library(ORDELUX_LIBWEBP webp "${WEBP_LINK_LIBRARIES}")
ordelux_codec_library(ORDELUX_LIBWEBPDEMUX webpdemux "${WEBP_LINK_LIBRARIES}")
ordelux_codec_library(ORDELUX_LIBLCMS2 lcms2 "${LCMS2_LINK_LIBRARIES}")
set(ORDELUX_CODEC_LIBRARIES ORDELUX_LIBHEIF ORDELUX_LIBJXL ORDELUX_LIBJXL_THREADS ORDELUX_LIBTIFF
  ORDELUX_LIBGIF ORDELUX_LIBWEBP ORDELUX_LIBWEBPDEMUX ORDELUX_LIBLCMS2)

# The sonames, one a line, for the package test: each must be covered by a dependency.
set(codec_sonames "")
foreach(library IN LISTS ORDELUX_CODEC_LIBRARIES)
  string(APPEND codec_sonames "${${library}_SONAME}\n")
endforeach()
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/codec_libraries.txt" CONTENT "${codec_sonames}")

# The dependency the package of each needs, as that package declares it for its users in its
# shlibs file ("libheif1 (>= 1.15.1)"), else the package's name; nothing where dpkg is absent.
set(ORDELUX_CODEC_DEPENDS "")
find_program(ORDELUX_DPKG_QUERY dpkg-query)
if(ORDELUX_DPKG_QUERY)
  foreach(library IN LISTS ORDELUX_CODEC_LIBRARIES)
    file(REAL_PATH "${${library}_FILE}" resolved)
    set(owner "")
    # Debian 12 keeps /lib as a link to /usr/lib; dpkg knows each file by one of the two (the
    # link named by pkg-config may be the -dev package's: the library's own file comes first).
    string(REGEX REPLACE "^/usr/lib/" "/lib/" resolved_in_lib "${resolved}")
    foreach(path IN ITEMS "${resolved}" "${resolved_in_lib}" "${${library}_FILE}")
      execute_process(COMMAND ${ORDELUX_DPKG_QUERY} -S "${path}" OUTPUT_VARIABLE listed
        RESULT_VARIABLE status ERROR_QUIET)
      if(status EQUAL 0 AND listed MATCHES "^([^:,\n]+)(:[^:\n]+)?: ")
        set(owner "${CMAKE_MATCH_1}")
        set(package "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
        break()
      endif()
    endforeach()
    if(NOT owner)
      message(FATAL_ERROR "no package holds ${resolved} (dpkg-query -S), for the package's dependencies")
    endif()
    set(depend "${owner}")
    # libheif.so.1 is "libheif 1" in shlibs; libjxl.so.0.7 is "libjxl 0.7".
    string(REGEX REPLACE "\\.so\\.(.*)$" " \\1" shlibs_key "${${library}_SONAME}")
    execute_process(COMMAND ${ORDELUX_DPKG_QUERY} --control-show "${package}" shlibs
      OUTPUT_VARIABLE shlibs RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0)
      string(REPLACE "\n" ";" shlibs_lines "${shlibs}")
      foreach(line IN LISTS shlibs_lines)
        if(line MATCHES "^${shlibs_key} (.+)$")
          string(STRIP "${CMAKE_MATCH_1}" depend)
          break()
        endif()
      endforeach()
    endif()
    list(APPEND ORDELUX_CODEC_DEPENDS "${depend}")
  endforeach()
  list(REMOVE_DUPLICATES ORDELUX_CODEC_DEPENDS)
endif()
