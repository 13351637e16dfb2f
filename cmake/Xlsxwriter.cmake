# libxlsxwriter, as the target xlsxwriter: Debian's libxlsxwriter-dev for a
# native build; for Windows, the static library that scripts/setup
# cross-builds from Debian's source package of the same version, with
# Debian's zlib for MinGW-w64, kept in GORVANE_XLSXWRITER_CACHE.
if(TARGET xlsxwriter)
  return()
endif()

if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET GLOBAL xlsxwriter)
  add_library(xlsxwriter INTERFACE IMPORTED GLOBAL)
  target_link_libraries(xlsxwriter INTERFACE PkgConfig::XLSXWRITER)
  return()
endif()

# The same default as scripts/setup's, which the environment changes for both.
if(DEFINED ENV{GORVANE_XLSXWRITER_CACHE} AND NOT "$ENV{GORVANE_XLSXWRITER_CACHE}" STREQUAL "")
  set(_xlsxwriter_cache_default $ENV{GORVANE_XLSXWRITER_CACHE})
else()
  set(_xlsxwriter_cache_default /var/cache/gorvane-xlsxwriter)
endif()
set(GORVANE_XLSXWRITER_CACHE ${_xlsxwriter_cache_default} CACHE PATH
    "Where scripts/setup keeps libxlsxwriter built for Windows, one folder per version and target")
execute_process(COMMAND dpkg-query -W -f=\${source:Version} libxlsxwriter-dev
                OUTPUT_VARIABLE _xlsxwriter_version RESULT_VARIABLE _xlsxwriter_found)
set(_xlsxwriter_prefix ${GORVANE_XLSXWRITER_CACHE}/${_xlsxwriter_version}/${GORVANE_TRIPLE})
if(NOT _xlsxwriter_found EQUAL 0 OR NOT EXISTS ${_xlsxwriter_prefix}/lib/libxlsxwriter.a)
  message(FATAL_ERROR "libxlsxwriter for ${GORVANE_TRIPLE} is not in ${GORVANE_XLSXWRITER_CACHE}: run scripts/setup")
endif()
set(_zlib /usr/${GORVANE_TRIPLE}/lib/libz.a)
if(NOT EXISTS ${_zlib})
  message(FATAL_ERROR "${_zlib} is missing (libz-mingw-w64-dev): run scripts/setup")
endif()
add_library(xlsxwriter STATIC IMPORTED GLOBAL)
set_target_properties(xlsxwriter PROPERTIES
  IMPORTED_LOCATION ${_xlsxwriter_prefix}/lib/libxlsxwriter.a
  INTERFACE_INCLUDE_DIRECTORIES ${_xlsxwriter_prefix}/include
  INTERFACE_LINK_LIBRARIES ${_zlib})
