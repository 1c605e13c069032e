# What a sysop installs, made with CPack from the install rules below: on
# Windows the zip of busyplot.exe (cpack -G ZIP), elsewhere the Debian
# package (cpack -G DEB). Included by the top-level CMakeLists.txt once the
# busyplot target is defined.

set(BUSYPLOT_PACKAGE_CONTACT "the busyplot developers <busyplot-devel@lists.example.org>"
  CACHE STRING "The packages' maintainer, as \"name <address>\"")
set(BUSYPLOT_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the package")

set(CPACK_PACKAGE_NAME busyplot)
set(CPACK_PACKAGE_VENDOR "the busyplot developers")
set(CPACK_PACKAGE_CONTACT "${BUSYPLOT_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show and edit the hourly usage graph of a BBS's TIMELOG.BBS")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(packaging_dir ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_dir})

# The licence's terms, without its title and copyright line: the Debian
# copyright file gives those as fields.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
  # The zip: busyplot.exe (stripped), its README for Windows, the licence
  # and the manual page as text as it applies on Windows, in a folder
  # busyplot-VERSION-win64. The texts have CR LF line ends, for Notepad and
  # the DOS tools of a board.
  install(TARGETS busyplot RUNTIME DESTINATION .)
  # windows_text(OUTPUT INPUT [ARGS -Dname=value...] [DEPENDS file...]):
  # OUTPUT in the zip, made from INPUT by cmake/windows_text.cmake.
  function(windows_text output input)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ARGS;DEPENDS")
    set(output ${packaging_dir}/${output})
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} ${arg_ARGS}
              -P ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake ${arg_DEPENDS})
    install(FILES ${output} DESTINATION .)
    set(windows_texts ${windows_texts} ${output} PARENT_SCOPE)
  endfunction()
  set(windows_texts)
  # The README gives the program's size as the build measures it.
  windows_text(README.txt ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
    ARGS -DPROGRAM=$<TARGET_FILE:busyplot> -DSTRIP=${CMAKE_STRIP} -DVERSION=${PROJECT_VERSION}
    DEPENDS busyplot)
  windows_text(LICENSE.txt ${PROJECT_SOURCE_DIR}/LICENSE)
  find_program(BUSYPLOT_GROFF groff)
  if(BUSYPLOT_GROFF)
    set(windows_sections ${PROJECT_SOURCE_DIR}/packaging/windows/busyplot-windows.1)
    windows_text(busyplot.txt ${PROJECT_SOURCE_DIR}/doc/busyplot.1
      ARGS -DGROFF=${BUSYPLOT_GROFF} -DWINDOWS_SECTIONS=${windows_sections}
      DEPENDS ${windows_sections})
  else()
    message(WARNING "no groff: the zip will have no manual page")
  endif()
  add_custom_target(busyplot_windows_texts ALL DEPENDS ${windows_texts})
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME busyplot-${PROJECT_VERSION}-win64)
  include(CPack)
  return()
endif()

# The Debian package: /usr/bin/busyplot (stripped), the manual page and the
# changelog compressed as Debian wants them (gzip -9n: no name, no time),
# the copyright file in the machine-readable format, the README, the bash
# completion, and lintian's override of the one tag that holds only for
# packages uploaded to Debian.
find_program(BUSYPLOT_GZIP gzip REQUIRED)
set(BUSYPLOT_DEBIAN_VERSION ${PROJECT_VERSION}-${BUSYPLOT_DEBIAN_REVISION})
string(REGEX REPLACE "^.*\nPermission" "Permission" license_terms "${license}")
string(REGEX REPLACE "\n+$" "" license_terms "${license_terms}")
string(REGEX REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " BUSYPLOT_LICENSE_TEXT " ${license_terms}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${packaging_dir}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${packaging_dir}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${packaging_dir}/busyplot.1.gz ${packaging_dir}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/busyplot.1 ${packaging_dir}/busyplot.1
  COMMAND ${BUSYPLOT_GZIP} -9nf ${packaging_dir}/busyplot.1
  COMMAND ${BUSYPLOT_GZIP} -9nkf ${packaging_dir}/changelog.Debian
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/busyplot.1 ${packaging_dir}/changelog.Debian
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(busyplot_compressed_docs ALL
  DEPENDS ${packaging_dir}/busyplot.1.gz ${packaging_dir}/changelog.Debian.gz)
install(FILES ${packaging_dir}/busyplot.1.gz DESTINATION share/man/man1)
install(FILES README.md ${packaging_dir}/copyright ${packaging_dir}/changelog.Debian.gz
  DESTINATION share/doc/busyplot)
install(FILES packaging/bash-completion/busyplot DESTINATION share/bash-completion/completions)
install(FILES packaging/debian/lintian-overrides DESTINATION share/lintian/overrides RENAME busyplot)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${BUSYPLOT_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION "busyplot reads a bulletin board's usage log TIMELOG.BBS and shows it as a
graph of 24 bars, one for each hour of the day, on an 80 x 25 colour text
screen, drawn as the PC's text console shows it. The operator can raise or
lower bars and write the record back; a save never loses the log.

--print writes the graph without a terminal, as text for a mail from
cron, with ANSI colours, as a code page 437 .ANS bulletin, or as JSON.")
# The dependency on the C library is the version the program needs: cpack
# reads the file below before it makes the package, and uses dpkg-shlibdeps
# where it is installed, else the program's own symbol versions.
if(CMAKE_READELF)
  set(BUSYPLOT_READELF ${CMAKE_READELF})
else()
  find_program(BUSYPLOT_READELF readelf REQUIRED)
endif()
set(cpack_project_config [[
# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE).
if(CPACK_GENERATOR STREQUAL "DEB")
  # Looked for on PATH alone, as a shell would.
  find_program(busyplot_shlibdeps dpkg-shlibdeps NO_DEFAULT_PATH PATHS ENV PATH)
  find_program(busyplot_file file NO_DEFAULT_PATH PATHS ENV PATH)
  if(busyplot_shlibdeps AND busyplot_file)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    include("@SOURCE@/cmake/libc_depends.cmake")
    busyplot_libc_depends("@READELF@" "$<TARGET_FILE:busyplot>" CPACK_DEBIAN_PACKAGE_DEPENDS)
    message(STATUS "busyplot: no dpkg-shlibdeps (dpkg-dev) or no file: Depends: "
      "${CPACK_DEBIAN_PACKAGE_DEPENDS}, from the program's symbol versions")
  endif()
endif()
]])
set(SOURCE ${PROJECT_SOURCE_DIR})
set(READELF ${BUSYPLOT_READELF})
string(CONFIGURE "${cpack_project_config}" cpack_project_config @ONLY)
file(GENERATE OUTPUT ${packaging_dir}/cpack_project_config.cmake CONTENT "${cpack_project_config}")
set(CPACK_PROJECT_CONFIG_FILE ${packaging_dir}/cpack_project_config.cmake)
include(CPack)
