# Builds the Debian package of BUILD_DIR into OUT with cpack and checks it:
# its files with their modes, its control fields, a copy unpacked into a
# throw-away root, and that lintian finds no error.
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}")
endif()
file(GLOB deb ${OUT}/*.deb)
list(LENGTH deb count)
get_filename_component(name "${deb}" NAME)
if(NOT count EQUAL 1 OR NOT name MATCHES "^vx9_${VERSION}_[a-z0-9]+\\.deb$")
  message(FATAL_ERROR "expected one vx9_${VERSION}_<arch>.deb, got: ${deb}")
endif()

# Every file with its mode and owner; every folder root's and 0755.
execute_process(COMMAND dpkg-deb -c ${deb} RESULT_VARIABLE result OUTPUT_VARIABLE listing)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed")
endif()
string(REPLACE "\n" ";" listing "${listing}")
set(files "")
foreach(line IN LISTS listing)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([^ ]+) ([^ ]+) +[0-9]+ [0-9-]+ [0-9:]+ \\./(.*)$")
    message(FATAL_ERROR "unexpected dpkg-deb line: ${line}")
  endif()
  set(entry "${CMAKE_MATCH_3} ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
  if(CMAKE_MATCH_1 MATCHES "^d")
    if(NOT entry MATCHES "^usr/.* drwxr-xr-x root/root$")
      message(FATAL_ERROR "folder not root's 0755 under usr/: ${line}")
    endif()
  else()
    list(APPEND files "${entry}")
  endif()
endforeach()
set(expected
  "usr/bin/VX-9 -rwxr-xr-x root/root"
  "usr/lib/udev/rules.d/70-vx9.rules -rw-r--r-- root/root"
  "usr/share/applications/vx9.desktop -rw-r--r-- root/root"
  "usr/share/doc/vx9/changelog.gz -rw-r--r-- root/root"
  "usr/share/doc/vx9/copyright -rw-r--r-- root/root"
  "usr/share/icons/hicolor/256x256/apps/vx9.png -rw-r--r-- root/root"
  "usr/share/man/man1/VX-9.1.gz -rw-r--r-- root/root")
list(SORT files)
if(NOT files STREQUAL expected)
  string(REPLACE ";" "\n  " files "${files}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "package files:\n  ${files}\nexpected:\n  ${expected}")
endif()

# Depends come from the libraries the program links.
execute_process(COMMAND dpkg-deb -f ${deb} Depends OUTPUT_VARIABLE depends)
foreach(lib libqt5widgets5 libudev1 libc6)
  if(NOT depends MATCHES "(^|, )${lib} \\(>= ")
    message(FATAL_ERROR "Depends lacks ${lib}: ${depends}")
  endif()
endforeach()

# Unpacked: the files are the project's own, the program stripped.
set(root ${OUT}/root)
execute_process(COMMAND dpkg -x ${deb} ${root} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg -x failed")
endif()
foreach(pair "resources/udev/70-vx9.rules;usr/lib/udev/rules.d/70-vx9.rules"
             "resources/vx9.desktop;usr/share/applications/vx9.desktop"
             "packaging/copyright;usr/share/doc/vx9/copyright")
  list(GET pair 0 src)
  list(GET pair 1 dest)
  file(SHA256 ${SOURCE_DIR}/${src} want)
  file(SHA256 ${root}/${dest} got)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${dest} differs from ${src}")
  endif()
endforeach()
execute_process(COMMAND readelf -S ${root}/usr/bin/VX-9 OUTPUT_VARIABLE sections)
if(NOT sections MATCHES "\\.text" OR sections MATCHES "\\.symtab|\\.debug_")
  message(FATAL_ERROR "usr/bin/VX-9 is no stripped program:\n${sections}")
endif()

# lintian's errors fail the test; its other tags are shown.
execute_process(COMMAND lintian --no-tag-display-limit ${deb}
  RESULT_VARIABLE result OUTPUT_VARIABLE tags ERROR_VARIABLE err)
if(NOT result MATCHES "^[01]$")
  message(FATAL_ERROR "lintian did not run (${result}):\n${err}")
endif()
if(tags STREQUAL "")
  set(tags "no tags\n")
endif()
message("lintian: ${tags}")
if(tags MATCHES "(^|\n)E: ")
  message(FATAL_ERROR "lintian reports errors")
endif()
