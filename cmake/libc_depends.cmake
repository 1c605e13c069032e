# The Debian dependency on the C library that a program needs, read from its
# own symbol versions, for where dpkg-shlibdeps is not installed:
#   busyplot_libc_depends(READELF PROGRAM OUT_VAR)
# sets OUT_VAR to "libc6 (>= 2.36)" for a program whose newest needed symbol
# version is GLIBC_2.36, and stops with a message naming dpkg-dev when the
# program needs a shared library that libc6 does not hold (a C++ runtime
# linked shared): only dpkg-shlibdeps knows which packages those come from.
# Also a script, which prints that line:
#   cmake -DREADELF=readelf -DPROGRAM=FILE -P libc_depends.cmake

# The libraries of Debian's libc6 package a program may name.
set(busyplot_libc6_libraries
  libc.so.6 libm.so.6 libpthread.so.0 libdl.so.2 librt.so.1 libresolv.so.2
  libutil.so.1 ld-linux-x86-64.so.2 ld-linux-aarch64.so.1 ld-linux.so.2)

function(busyplot_libc_depends readelf program out_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${readelf} --wide --dynamic --version-info ${program}
    OUTPUT_VARIABLE info ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf could not read ${program}: ${errors}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed "${info}")
  foreach(entry IN LISTS needed)
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" library "${entry}")
    list(FIND busyplot_libc6_libraries "${library}" index)
    if(index EQUAL -1)
      message(FATAL_ERROR "${program} needs ${library}, which is not the C library's, and "
        "dpkg-shlibdeps is not installed to name its package: install dpkg-dev "
        "(apt-get install dpkg-dev file), or build with the C++ runtime linked in "
        "(-DBUSYPLOT_STATIC_RUNTIME=ON, the default)")
    endif()
  endforeach()
  # Only the versions the program needs (.gnu.version_r), not any it defines.
  string(REGEX MATCHALL "Name: GLIBC_[0-9][0-9.]*" versions "${info}")
  set(newest "")
  foreach(entry IN LISTS versions)
    string(REPLACE "Name: GLIBC_" "" version "${entry}")
    if(newest STREQUAL "" OR version VERSION_GREATER newest)
      set(newest ${version})
    endif()
  endforeach()
  if(newest STREQUAL "")
    message(FATAL_ERROR "${program} names no version of the C library (GLIBC_...): is it a dynamic ELF program?")
  endif()
  set(${out_var} "libc6 (>= ${newest})" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  busyplot_libc_depends(${READELF} ${PROGRAM} depends)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${depends}")
endif()
