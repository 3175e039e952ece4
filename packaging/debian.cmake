# `cpack -G DEB` in the build tree: a Debian package of what `cmake --install`
# puts under /usr, with the program stripped and its Depends taken from the
# libraries it links (dpkg-shlibdeps).
#
# packaging/changelog is the package's history: its top entry names the
# version, which must be the project's, and the maintainer.

set(VX9_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
file(STRINGS ${VX9_CHANGELOG} _vx9_changelog_top LIMIT_COUNT 1 REGEX "^vx9 \\(")
file(STRINGS ${VX9_CHANGELOG} _vx9_changelog_trailer LIMIT_COUNT 1 REGEX "^ -- ")
if(NOT _vx9_changelog_top MATCHES "^vx9 \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the top entry is not for version ${PROJECT_VERSION}")
endif()
if(NOT _vx9_changelog_trailer MATCHES "^ -- (.+>)  ")
  message(FATAL_ERROR "packaging/changelog: the top entry has no maintainer line")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CMAKE_MATCH_1})

# Installed with the program: the copyright, and the changelog and the manual
# page compressed as Debian wants them (no name, no time stamp).
function(vx9_gzip src dest)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  execute_process(COMMAND gzip -9nc INPUT_FILE ${src} OUTPUT_FILE ${dest} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${src}")
  endif()
endfunction()
vx9_gzip(${VX9_CHANGELOG} ${CMAKE_BINARY_DIR}/changelog.gz)
vx9_gzip(${CMAKE_CURRENT_LIST_DIR}/VX-9.1 ${CMAKE_BINARY_DIR}/VX-9.1.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vx9)
install(FILES ${CMAKE_BINARY_DIR}/VX-9.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vx9)
set(CPACK_PACKAGE_VENDOR "VX-9 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for the VX-9 car-audio DSP")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Desktop tool that configures the VX-9 digital sound processor over USB HID:\n"
  "its equalisers, outputs, delays, mixer and presets, and firmware updates.\n"
  "A udev rule gives the logged-in user access to the device without root.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
