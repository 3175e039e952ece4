# Installs BUILD_DIR into PREFIX and checks what lands where.
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed:\n${out}")
endif()

foreach(f bin/VX-9 lib/udev/rules.d/70-vx9.rules share/applications/vx9.desktop
          share/icons/hicolor/256x256/apps/vx9.png share/man/man1/VX-9.1.gz
          share/doc/vx9/copyright)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(NOT IS_DIRECTORY ${PREFIX}/bin OR EXISTS ${PREFIX}/bin/vx9-simdevice)
  message(FATAL_ERROR "only the program goes to bin/")
endif()

# The entry starts the installed program and names the installed icon.
file(STRINGS ${PREFIX}/share/applications/vx9.desktop entry)
foreach(line "Exec=VX-9" "Icon=vx9" "Type=Application")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
file(READ ${PREFIX}/share/icons/hicolor/256x256/apps/vx9.png head LIMIT 8 HEX)
if(NOT head STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "icon is no PNG")
endif()
