# The managed assemblies, compiled by mcs against the class library alone. Every assembly lands
# in HALVO_MANAGED_DIR beside its ".mdb" symbol file; the data builder and the test fixtures copy
# them into the Data folders they make.
find_program(HALVO_MCS mcs REQUIRED)
pkg_get_variable(HALVO_MONO_PREFIX mono-2 prefix)
get_filename_component(HALVO_MONO_PREFIX ${HALVO_MONO_PREFIX} REALPATH)
set(HALVO_MSCORLIB ${HALVO_MONO_PREFIX}/lib/mono/4.5/mscorlib.dll)
if(NOT EXISTS ${HALVO_MSCORLIB})
  message(FATAL_ERROR "The class library of the 4.5 profile is missing: ${HALVO_MSCORLIB}")
endif()
set(HALVO_MANAGED_DIR ${CMAKE_BINARY_DIR}/Managed)
file(MAKE_DIRECTORY ${HALVO_MANAGED_DIR})

# Every assembly joins this target; whatever needs the assemblies depends on it.
add_custom_target(HalvoManaged ALL)

# halvo_managed_assembly(<file name> SOURCES <folder> [EXE] [SCRIPTS] [UNSAFE] [REFERENCES <file name>...]
#                        [GENERATED <file>...] [FOLDER <sub-folder>])
#   Compiles the folder's own *.cs files (not its sub-folders) and the GENERATED ones. REFERENCES
#   name other assemblies of this function (with their FOLDER, if any); "ALIAS=<file name>" makes
#   the assembly's types reachable only as ALIAS::<type>, through an "extern alias ALIAS". FOLDER puts the assembly
#   in a sub-folder, so two flavours of one assembly can keep the same file name. SCRIPTS marks a folder of script classes: its frames read
#   "Assets/Scripts/<file>:<line>", the project path the log's exception lines point at, while
#   engine frames keep their absolute paths. UNSAFE lets the folder's code use pointers (test probes
#   that read memory the way a faulty script would).
function(halvo_managed_assembly output)
  cmake_parse_arguments(ARG "EXE;SCRIPTS;UNSAFE" "SOURCES;FOLDER" "REFERENCES;GENERATED" ${ARGN})
  set(folder ${CMAKE_SOURCE_DIR}/${ARG_SOURCES})
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cs)
  if(NOT sources)
    message(FATAL_ERROR "halvo_managed_assembly(${output}): no C# sources in ${ARG_SOURCES}")
  endif()
  set(flags -nostdlib -noconfig -r:${HALVO_MSCORLIB} -debug -nologo -warn:4)
  # The scripts are held to the same warning-free build as the engine.
  if(HALVO_WARNINGS_AS_ERRORS)
    list(APPEND flags -warnaserror)
  endif()
  if(ARG_EXE)
    list(APPEND flags -target:exe)
  else()
    list(APPEND flags -target:library)
  endif()
  if(ARG_UNSAFE)
    list(APPEND flags -unsafe)
  endif()
  if(ARG_SCRIPTS)
    list(APPEND flags -pathmap:${folder}=Assets/Scripts)
  endif()
  list(APPEND sources ${ARG_GENERATED})
  set(depends ${sources})
  foreach(reference ${ARG_REFERENCES})
    if(reference MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.+)$")
      list(APPEND flags -r:${CMAKE_MATCH_1}=${HALVO_MANAGED_DIR}/${CMAKE_MATCH_2})
      list(APPEND depends ${HALVO_MANAGED_DIR}/${CMAKE_MATCH_2})
    else()
      list(APPEND flags -r:${HALVO_MANAGED_DIR}/${reference})
      list(APPEND depends ${HALVO_MANAGED_DIR}/${reference})
    endif()
  endforeach()
  set(out ${HALVO_MANAGED_DIR}/${output})
  set(name ${output})
  if(ARG_FOLDER)
    file(MAKE_DIRECTORY ${HALVO_MANAGED_DIR}/${ARG_FOLDER})
    set(out ${HALVO_MANAGED_DIR}/${ARG_FOLDER}/${output})
    set(name ${ARG_FOLDER}_${output})
  endif()
  add_custom_command(OUTPUT ${out} ${out}.mdb
    COMMAND ${HALVO_MCS} ${flags} -out:${out} ${sources}
    DEPENDS ${depends}
    COMMENT "Compiling the managed assembly ${name}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER ${name} target)
  add_custom_target(Managed_${target} DEPENDS ${out} ${out}.mdb)
  add_dependencies(HalvoManaged Managed_${target})
endfunction()
