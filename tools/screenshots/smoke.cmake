# Renders the window scene in Chinese into a fresh folder; the program fails
# on a picture that is missing or of one colour, this checks the three are there.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${PROGRAM} --scene window --lang zh ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vx9-screenshots failed: ${rc}")
endif()
foreach(name unlinked loading linked)
  if(NOT EXISTS ${OUT}/window-${name}-zh.png)
    message(FATAL_ERROR "missing: window-${name}-zh.png")
  endif()
endforeach()
