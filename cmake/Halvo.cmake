# Engine and tool sources compile in batches of eight files per compiler run, which saves most of
# the time spent parsing the same headers again; a file-local name must then be unique within its
# library. Test programs compile in batches too (they are most of the build), and share a
# precompiled header on top.
function(halvo_jumbo target)
  if(HALVO_JUMBO)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# The layer table: the floor of each unit (a folder directly under Runtime, External or
# PlatformDependent, or one inside it with a line of its own), 0 for the table's first line. Lines
# that start with a header are rules for halvo-layercheck alone.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/Layers.txt _halvo_layer_lines)
set(_halvo_floor 0)
foreach(_line IN LISTS _halvo_layer_lines)
  string(REGEX REPLACE "#.*$" "" _line "${_line}")
  string(STRIP "${_line}" _line)
  if(_line STREQUAL "" OR _line MATCHES "^<")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" _units "${_line}")
  foreach(_unit IN LISTS _units)
    set_property(GLOBAL PROPERTY HALVO_FLOOR_${_unit} ${_halvo_floor})
  endforeach()
  math(EXPR _halvo_floor "${_halvo_floor} + 1")
endforeach()

# The deepest unit of the table that holds the folder, else the folder directly under its root.
function(_halvo_unit_of dir out)
  string(REGEX MATCH "^[^/]+/[^/]+" unit "${dir}")
  set(candidate ${dir})
  while(NOT candidate STREQUAL unit AND candidate MATCHES "/")
    get_property(listed GLOBAL PROPERTY HALVO_FLOOR_${candidate} SET)
    if(listed)
      set(unit ${candidate})
      break()
    endif()
    string(REGEX REPLACE "/[^/]*$" "" candidate "${candidate}")
  endwhile()
  set(${out} ${unit} PARENT_SCOPE)
endfunction()

# Stops the configuration when a library uses one that stands above it in the layer table.
function(halvo_check_library_layers)
  get_property(libraries GLOBAL PROPERTY HALVO_LIBRARIES)
  foreach(library ${libraries})
    get_property(floor GLOBAL PROPERTY HALVO_LIBRARY_FLOOR_${library})
    get_property(uses GLOBAL PROPERTY HALVO_LIBRARY_DEPENDS_${library})
    foreach(used ${uses})
      get_property(usedFloor GLOBAL PROPERTY HALVO_LIBRARY_FLOOR_${used})
      if(NOT usedFloor STREQUAL "" AND usedFloor GREATER floor)
        message(FATAL_ERROR "${library} (layer ${floor}) uses ${used} (layer ${usedFloor}), which stands above it in cmake/Layers.txt")
      endif()
    endforeach()
  endforeach()
endfunction()

# Every library is one folder of the source tree; its sources are the folder's own files
# (sub-folders that are libraries of their own are not included). All its folders belong to one
# unit of the layer table.
function(halvo_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXTRA_DIRS" ${ARGN})
  _halvo_unit_of(${dir} unit)
  get_property(floor GLOBAL PROPERTY HALVO_FLOOR_${unit})
  if(floor STREQUAL "")
    message(FATAL_ERROR "${name}: the folder ${unit} has no layer in cmake/Layers.txt")
  endif()
  foreach(d ${ARG_EXTRA_DIRS})
    _halvo_unit_of(${d} extraUnit)
    if(NOT extraUnit STREQUAL unit)
      message(FATAL_ERROR "${name}: ${d} belongs to ${extraUnit}, not to the library's own ${unit}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY HALVO_LIBRARY_FLOOR_${name} ${floor})
  set_property(GLOBAL PROPERTY HALVO_LIBRARY_DEPENDS_${name} ${ARG_DEPENDS})
  set(srcs)
  foreach(d ${dir} ${ARG_EXTRA_DIRS})
    file(GLOB part CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c
      ${CMAKE_SOURCE_DIR}/${d}/*.h)
    list(APPEND srcs ${part})
  endforeach()
  set(compiled ${srcs})
  list(FILTER compiled EXCLUDE REGEX "\\.h$")
  if(compiled)
    add_library(${name} STATIC ${srcs})
    halvo_jumbo(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  else()
    # Nothing to compile yet: a header-only library keeps the dependency graph intact.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY HALVO_LIBRARIES ${name})
endfunction()

# Tests of Runtime/X live in Tests/X, of PlatformDependent/X in Tests/PlatformDependent/X.
# Files named *ManagedTests.cpp need the managed runtime: they form a program of their own,
# labelled "managed", which the sanitizer pass leaves out.
# What a program may link follows the layer of the library it tests: with CORE only the libraries
# it names and the core helpers (no graphics device, physics kit or managed runtime); with
# WITHOUT_PHYSICS the renderers, sound and everything below them with the drawing and sound helpers
# (no physics kit or managed runtime); with WITHOUT_SCRIPTS everything below the script host (no
# managed runtime); otherwise everything.
function(halvo_tests dir)
  cmake_parse_arguments(ARG "CORE;WITHOUT_PHYSICS;WITHOUT_SCRIPTS" "SHARDS" "" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS ${HALVO_TEST_SHARDS})
  endif()
  set(libs ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_CORE)
    set(support HalvoTestCore)
    set(tier "")
  elseif(ARG_WITHOUT_PHYSICS)
    set(support HalvoTestsWithoutPhysics)
    set(tier 1)
  elseif(ARG_WITHOUT_SCRIPTS)
    set(support HalvoTestsWithoutScripts)
    set(tier 2)
  else()
    set(support HalvoTestSupport)
    set(tier 3)
  endif()
  string(REGEX REPLACE "^Runtime/" "" rel ${dir})
  set(testdir ${CMAKE_SOURCE_DIR}/Tests/${rel})
  string(REPLACE "/" "_" exe ${rel})
  file(GLOB all CONFIGURE_DEPENDS ${testdir}/*.cpp)
  file(GLOB managed CONFIGURE_DEPENDS ${testdir}/*ManagedTests.cpp)
  set(plain ${all})
  if(managed)
    list(REMOVE_ITEM plain ${managed})
  endif()
  # The folder's helpers are a library of its own, at the folder's layer, which the programs of
  # other folders that build on them link as well.
  file(GLOB helpers CONFIGURE_DEPENDS ${testdir}/Support/*.cpp)
  if(helpers)
    halvo_test_helpers(Tests_${exe}_Support "${tier}" SOURCES ${helpers} LIBS ${libs})
    list(PREPEND libs Tests_${exe}_Support)
  endif()
  set(programs)
  if(plain)
    _halvo_test_program(Tests_${exe} "${plain}" "${libs};${support}" "" ${ARG_SHARDS})
    list(APPEND programs Tests_${exe})
  endif()
  if(managed)
    _halvo_test_program(Tests_${exe}_Managed "${managed}" "${libs};${support}" "managed" ${ARG_SHARDS})
    list(APPEND programs Tests_${exe}_Managed)
  endif()
  # Every main makes death tests safe with threads and watches for a case that never ends
  # (Tests/Support/TestProgram.cpp). Above the core, it also keeps the tests away from the user's
  # preferences and prepares the classes and the linked libraries' installs as the tier allows
  # (Tests/Support/TestMain.cpp).
  foreach(program ${programs})
    if(tier STREQUAL "")
      target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/CoreTestMain.cpp)
    else()
      target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/TestMain.cpp)
      target_compile_definitions(${program} PRIVATE HALVO_TEST_TIER=${tier})
    endif()
  endforeach()
endfunction()

# Test files that reuse a file-local name of a file batched with them compile on their own
# until the names are made unique.
set(HALVO_TESTS_UNBATCHED
  Tests/Camera/CameraUtilTests.cpp
  Tests/Camera/GUITexturePixelTests.cpp
  Tests/Camera/RenderQueueTests.cpp
  Tests/Camera/SceneTests.cpp
  Tests/Dynamics/JointTests.cpp
  Tests/Dynamics/PhysicsDeliveryTests.cpp
  Tests/Dynamics/PhysicsKit/BulletKitReportTests.cpp
  Tests/Dynamics/PhysicsKit/BulletKitTests.cpp
  Tests/Dynamics/PhysicsManagerStepTests.cpp
  Tests/Dynamics/PhysicsQueryTests.cpp
  Tests/Dynamics/PrimitiveColliderTests.cpp
  Tests/Dynamics/RigidbodySimulationTests.cpp
  Tests/Dynamics/RigidbodyTests.cpp
  Tests/Graphics/MeshStoredFormTests.cpp
  Tests/Graphics/MeshTests.cpp
  Tests/Graphics/MeshVertexFeedTests.cpp
  Tests/GfxDevice/GfxDevicePixelTests.cpp
  Tests/GfxDevice/GfxDeviceStateTests.cpp
  Tests/GfxDevice/CompressedDecodingTests.cpp
  Tests/Graphics/Support/TextureFuzzTarget.cpp
  Tests/Graphics/Texture2DTests.cpp
  Tests/Graphics/TexturePixelTests.cpp
  Tests/Input/InputManagerTests.cpp
  Tests/Serialize/PPtrTransferTests.cpp
  Tests/Serialize/StreamedBinaryTests.cpp
  Tests/Shaders/HalvoPropertySheetTests.cpp
  Tests/Utilities/QuaternionTests.cpp
  Tests/PlatformDependent/iPhonePlayer/TouchSlotTests.cpp
  Tests/PlayerLoop/Support/DataFolderTestSupport.cpp
  Tests/PlatformDependent/LinuxPlayer/PlayerSoundEndToEndTests.cpp
  Tests/PlatformDependent/LinuxPlayer/SampleBundleEffectsTests.cpp
  # X11's names (Font among them) clash with the engine's in any batch.
  Tests/PlatformDependent/LinuxPlayer/Support/VirtualDisplay.cpp
)

# The one precompiled gtest of a build, which every test target reuses: a copy per target took
# about 75 MB of disk each, some 10 GB over the test command's three builds, and a compile each.
# Whatever could change what the headers mean is set alike here and in every user (the flags of
# the build type, the options below, gtest's own definitions, _REENTRANT), or the compiler
# refuses the header and -Werror fails the build.
function(_halvo_test_header_owner)
  if(TARGET HalvoTestHeaders)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/HalvoTestHeaders.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the tests' precompiled header.\n")
  add_library(HalvoTestHeaders OBJECT ${source})
  target_link_libraries(HalvoTestHeaders PRIVATE GTest::gtest GTest::gmock)
  target_compile_options(HalvoTestHeaders PRIVATE -O0 -g0)
  target_compile_definitions(HalvoTestHeaders PRIVATE _REENTRANT)
  target_precompile_headers(HalvoTestHeaders PRIVATE <gtest/gtest.h> <string> <vector> <map> <memory>)
endfunction()

# What every test source compiles with, in a program or in a folder's helpers.
function(_halvo_test_compilation target srcs)
  # Tests are compiled far more often than they run long: light optimisation, no debug
  # tables, and gtest parsed once per build.
  target_compile_options(${target} PRIVATE -O0 -g0)
  _halvo_test_header_owner()
  # SDL's flags bring _REENTRANT to some programs and not to others; the C library's headers
  # read it.
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  target_precompile_headers(${target} REUSE_FROM HalvoTestHeaders)
  halvo_jumbo(${target})
  if(HALVO_JUMBO AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batch includes each test file into one unit, where gcc takes the fixtures that a file keeps
    # to itself in an anonymous namespace for a header's and warns on every test derived from
    # one; compiled alone, the same file is clean.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  foreach(f ${HALVO_TESTS_UNBATCHED})
    if("${CMAKE_SOURCE_DIR}/${f}" IN_LIST srcs)
      set_source_files_properties(${CMAKE_SOURCE_DIR}/${f} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# A library of test helpers over the layers of a test tier ("" for the core, 1 below the physics
# kit, 2 below the script host, 3 everything) and the libraries named. It links the tier's
# libraries themselves: which classes a program keeps is the program's own choice.
function(halvo_test_helpers name tier)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(tier STREQUAL "")
    set(layers HalvoTestCore)
  elseif(tier EQUAL 1)
    set(layers ${HALVO_LIBRARIES_WITHOUT_PHYSICS} HalvoAssetWriter HalvoTestGraphics HalvoTestAudio)
  elseif(tier EQUAL 2)
    set(layers ${HALVO_LIBRARIES_WITHOUT_SCRIPTS} HalvoAssetWriter HalvoTestGraphics HalvoTestAudio HalvoTestPhysics)
  else()
    set(layers HalvoTestSupport)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} ${layers} GTest::gtest GTest::gmock)
  _halvo_test_compilation(${name} "${ARG_SOURCES}")
endfunction()

function(_halvo_test_program exe srcs libs label shards)
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${libs} GTest::gtest GTest::gmock)
  if(label STREQUAL "managed")
    # The shared runtime fixture copies the assemblies from the build folder; under the
    # sanitizers the runtime needs options of its own.
    add_dependencies(${exe} HalvoManaged)
    target_sources(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/Managed/SanitizerOptions.cpp)
  else()
    target_sources(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/Plain/SanitizerOptions.cpp)
  endif()
  _halvo_test_compilation(${exe} "${srcs}")
  if(HALVO_TEST_EACH_CASE)
    set(props TIMEOUT 300)
    if(label)
      list(APPEND props LABELS ${label})
    endif()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ${props})
    return()
  endif()
  # Starting a sanitized test program costs far more than most of its cases, so each program
  # runs as a few processes, each taking every n-th case; a shard prints only what failed.
  # A case that hangs is ended by the program's own watchdog after kTestCaseLimitSeconds (five
  # minutes) without progress, ten minutes at most for one that says it makes progress, and the
  # watchdog names it. The limit of a shard lies above that plus the slowest shard seen with the
  # sanitizers on a loaded two-core machine (under ten minutes), so the watchdog, not CTest, ends
  # a hung shard.
  #
  # A suite named RealTime... measures the player by the wall's clock (a stream that must not fall
  # silent): its cases run in a process of their own with no other test beside them, so that the
  # cores they measure on are theirs.
  set(realtime "")
  foreach(src ${srcs})
    file(STRINGS ${src} found REGEX "TEST_F\\(RealTime")
    if(found)
      set(realtime "GTEST_FILTER=-RealTime*")
    endif()
  endforeach()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${exe}/${i} COMMAND ${exe} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${exe}/${i} PROPERTIES TIMEOUT 1200
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i};${realtime}")
    if(label)
      set_tests_properties(${exe}/${i} PROPERTIES LABELS ${label})
    endif()
  endforeach()
  if(realtime)
    add_test(NAME ${exe}/realtime COMMAND ${exe} --gtest_brief=1 --gtest_filter=RealTime* WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${exe}/realtime PROPERTIES TIMEOUT 1200 RUN_SERIAL TRUE)
    if(label)
      set_tests_properties(${exe}/realtime PROPERTIES LABELS ${label})
    endif()
  endif()
endfunction()

# Each Benchmarks/*.cpp is one program over every engine library (and the host's headless GL
# context, for drawing benchmarks).
function(halvo_benchmarks)
  get_property(libs GLOBAL PROPERTY HALVO_LIBRARIES)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Benchmarks/*.cpp)
  foreach(b ${benches})
    get_filename_component(n ${b} NAME_WE)
    add_executable(${n} ${b})
    target_link_libraries(${n} PRIVATE ${libs} HalvoAssetWriter HalvoLinuxPlayer HalvoTestFolders benchmark::benchmark_main)
  endforeach()
endfunction()

include(GoogleTest)
