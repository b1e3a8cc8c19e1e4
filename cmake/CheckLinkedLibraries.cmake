# cmake -DPROGRAM=<file> -P CheckLinkedLibraries.cmake
# Fails when the program needs the managed runtime, OpenGL ES, EGL or the physics kit's library:
# the test programs of the lowest libraries must link without them.
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
set(forbidden)
foreach(entry ${needed})
  if(entry MATCHES "mono|GLES|EGL|Bullet|LinearMath")
    list(APPEND forbidden ${entry})
  endif()
endforeach()
if(forbidden)
  message(FATAL_ERROR "${PROGRAM} needs ${forbidden}")
endif()
list(LENGTH needed count)
message(STATUS "${PROGRAM}: ${count} shared libraries, none of the managed runtime, OpenGL ES, EGL or Bullet")
