# Compares Language/QT_English.ts with the texts the code and forms ask to
# translate: lupdate -no-obsolete refreshes a copy of the .ts from the
# sources; any difference is an entry added to or gone from the code.
foreach(v LUPDATE LCONVERT TS SOURCE_DIR WORK_DIR)
  if(NOT ${v})
    message(FATAL_ERROR "check_translation: ${v} not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(dirs "")
foreach(d core link widgets mainwindow presets firmware settings forms main.cpp)
  if(EXISTS ${SOURCE_DIR}/${d})
    list(APPEND dirs ${SOURCE_DIR}/${d})
  endif()
endforeach()

configure_file(${TS} ${WORK_DIR}/updated.ts COPYONLY)
# No guessing from similar texts: an entry the code adds must show up as new.
execute_process(COMMAND ${LUPDATE} -silent -no-obsolete -locations none -extensions cpp,h,ui
    -disable-heuristic sametext -disable-heuristic similartext -disable-heuristic number
    ${dirs} -ts ${WORK_DIR}/updated.ts
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_translation: lupdate failed (${rc})")
endif()
# Both sides through lconvert, so only content differences remain.
execute_process(COMMAND ${LCONVERT} -sort-contexts -locations none -i ${TS} -o ${WORK_DIR}/before.ts)
execute_process(COMMAND ${LCONVERT} -sort-contexts -locations none -i ${WORK_DIR}/updated.ts -o ${WORK_DIR}/after.ts)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/before.ts ${WORK_DIR}/after.ts
  RESULT_VARIABLE same)
if(same EQUAL 0)
  message(STATUS "QT_English.ts matches the code")
else()
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND ${DIFF} -u ${WORK_DIR}/before.ts ${WORK_DIR}/after.ts)
  endif()
  message(FATAL_ERROR "QT_English.ts and the code differ (above: - only in the .ts, + only in the code)")
endif()
