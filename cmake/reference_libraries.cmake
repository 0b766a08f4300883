# The independent libraries the tests compare our results with (test-only):
# cfitsio, wcslib, libnova and ERFA. Each is found here, at configure time,
# and becomes an imported target of its usual link name (cfitsio, wcs, nova,
# erfa); a missing one stops the configuration with the Debian package that
# provides it, instead of a link error late in the build.
#
# vxl_reference_library(<target> HEADER <header> NAMES <library names...>
#                        DEBIAN <package> [PKG <pkg-config module>])
find_package(PkgConfig QUIET)

function(vxl_reference_library target)
  cmake_parse_arguments(ARG "" "HEADER;DEBIAN;PKG" "NAMES" ${ARGN})
  if(TARGET ${target})
    return()
  endif()
  set(hints_inc)
  set(hints_lib)
  if(ARG_PKG AND PKG_CONFIG_FOUND)
    pkg_check_modules(VXL_PC_${target} QUIET ${ARG_PKG})
    if(VXL_PC_${target}_FOUND)
      set(hints_inc ${VXL_PC_${target}_INCLUDEDIR} ${VXL_PC_${target}_INCLUDE_DIRS})
      set(hints_lib ${VXL_PC_${target}_LIBDIR} ${VXL_PC_${target}_LIBRARY_DIRS})
    endif()
  endif()
  find_path(VXL_${target}_INCLUDE_DIR ${ARG_HEADER} HINTS ${hints_inc})
  find_library(VXL_${target}_LIBRARY NAMES ${ARG_NAMES} HINTS ${hints_lib})
  if(NOT VXL_${target}_INCLUDE_DIR OR NOT VXL_${target}_LIBRARY)
    message(FATAL_ERROR
      "The tests need ${target} (${ARG_HEADER} and its library) and it was not found: "
      "install the Debian package ${ARG_DEBIAN} (tools/install-deps installs every package the build needs).")
  endif()
  add_library(${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${VXL_${target}_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${VXL_${target}_INCLUDE_DIR}")
  message(STATUS "Found ${target}: ${VXL_${target}_LIBRARY} (Debian package ${ARG_DEBIAN})")
endfunction()

vxl_reference_library(cfitsio HEADER fitsio.h NAMES cfitsio DEBIAN libcfitsio-dev PKG cfitsio)
vxl_reference_library(wcs HEADER wcslib/wcs.h NAMES wcs wcslib DEBIAN wcslib-dev PKG wcslib)
vxl_reference_library(nova HEADER libnova/libnova.h NAMES nova DEBIAN libnova-dev)
vxl_reference_library(erfa HEADER erfa.h NAMES erfa DEBIAN liberfa-dev PKG erfa)
