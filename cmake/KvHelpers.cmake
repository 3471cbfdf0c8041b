# Shared helpers of the build.
#
# kv_add_subdirectories(): adds every direct sub-folder that has a CMakeLists.txt,
# so a new area only drops in its folder.
function(kv_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kv_add_backend(NAME PACKAGE module SOURCES files... [ELSE files...])
# A back end of the library that kv_add_library defines next in this folder, built
# only when pkg-config finds `module` (and -DKV_WITH_<NAME>=OFF does not leave it
# out): then its sources are compiled into the library, which links the module;
# else the ELSE sources are (what stands in when the back end is missing).
# KV_HAVE_<NAME> (ON/OFF, cached for the tests and the app) says whether it was;
# the library's own sources see it as the macro KV_HAVE_<NAME> (1 or 0).
function(kv_add_backend name)
  cmake_parse_arguments(ARG "" "PACKAGE" "SOURCES;ELSE" ${ARGN})
  option(KV_WITH_${name} "Build the ${name} back end when ${ARG_PACKAGE} is found" ON)
  set(found OFF)
  if(KV_WITH_${name})
    pkg_check_modules(KV_${name} QUIET IMPORTED_TARGET ${ARG_PACKAGE})
    if(KV_${name}_FOUND)
      set(found ON)
    endif()
  endif()
  message(STATUS "${name} back end (${ARG_PACKAGE}): ${found}")
  set(KV_HAVE_${name} ${found} CACHE INTERNAL "")
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(TRANSFORM ARG_ELSE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(KV_BACKENDS ${KV_BACKENDS} ${name} PARENT_SCOPE)
  set(KV_BACKEND_${name}_SOURCES ${ARG_SOURCES} PARENT_SCOPE)
  set(KV_BACKEND_${name}_ELSE ${ARG_ELSE} PARENT_SCOPE)
endfunction()

# Precompiled headers: the standard library, with Google Benchmark for benchmarks.
# Benchmarks share one. Test code has none: loading the 120 MB header that GoogleTest
# and GoogleMock made cost more per batch than parsing them (a quarter more CPU on the
# framework tests' batches). Libraries share one per set of
# compile flags (_kv_share_library_pchs): most have the same, while a few get flags
# such as -D_REENTRANT or -pthread from their pkg-config dependencies, which a header
# built without them would not match. A target whose options differ from its shared
# header fails loudly (-Winvalid-pch) rather than silently compiling without it.
set(KV_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex>
  <optional> <set> <sstream> <string> <string_view> <thread> <unordered_map> <utility>
  <variant> <vector>)

# Compile options of test code (test programs and their support library): see the
# top-level CMakeLists.txt for why tests build at -O0.
set(KV_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-O0>)

# Unity builds: a target's sources compile in batches, each batch one translation
# unit, so the headers they share are parsed and their inline code generated once per
# batch. Test files are small and many, so their batches are the largest. Library
# batches of 8 cost a fifth less CPU than batches of 4 (measured on the foundation and
# UI libraries), and 16 less again; the libraries everything links
# (KV_UNITY_SMALL_BATCH_TARGETS) keep batches of 4, as touching one of their files
# rebuilds its batch and relinks every program, and that rebuild should stay well
# under 20 s. Names at namespace scope (also in anonymous namespaces), macros and
# using-directives must not clash within a target.
# The sizes' older cache entries go, so that build folders configured before take
# these sizes.
unset(KV_UNITY_BATCH_LIBRARIES CACHE)
unset(KV_UNITY_BATCH_TEST CACHE)
unset(KV_UNITY_BATCH_SMALL CACHE)
set(KV_UNITY_LIBRARY_BATCH 16 CACHE STRING "Sources per unity batch in libraries")
set(KV_UNITY_SMALL_BATCH 4 CACHE STRING "Sources per unity batch in KV_UNITY_SMALL_BATCH_TARGETS")
set(KV_UNITY_SMALL_BATCH_TARGETS platform_foundation)
set(KV_UNITY_TEST_BATCH 24 CACHE STRING "Sources per unity batch in test programs")

function(_kv_pch_target name)
  set(stub ${PROJECT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Builds the shared precompiled header.\n")
  endif()
  add_library(${name} OBJECT ${stub})
  target_precompile_headers(${name} PRIVATE ${KV_PCH_STD} ${ARGN})
endfunction()

# _kv_check_shared_libraries(): each global of the project's code must live in one
# shared object. A static library linked into a shared one is copied into it, and
# into every other shared library that links it too: two copies of its singletons and
# registries. Such a library must be a kv_add_library (shared) or be linked only by
# programs.
function(_kv_check_shared_libraries)
  get_property(libraries GLOBAL PROPERTY KV_SHARED_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(queue ${library} LINK_LIBRARIES)
    if(NOT queue)
      continue()
    endif()
    set(seen)
    while(queue)
      list(POP_FRONT queue item)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(item IN_LIST seen OR NOT TARGET ${item})
        continue()
      endif()
      list(APPEND seen ${item})
      get_target_property(type ${item} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        message(FATAL_ERROR "The shared library ${library} links the static library "
                "${item}, which would give it a copy of that library's globals.")
      elseif(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
        if(more)
          list(APPEND queue ${more})
        endif()
      endif()
    endwhile()
  endforeach()
endfunction()

# _kv_link_private_libraries(): a test program or benchmark also links the libraries
# that its libraries link privately, as it did when they were static (a private
# dependency of a static library is linked into its users). Tests call such libraries
# directly (the analytics seams' fakes, for one); a shared library's private
# dependencies would otherwise be out of their reach.
function(_kv_link_private_libraries)
  get_property(libraries GLOBAL PROPERTY KV_SHARED_LIBRARIES)
  get_property(programs GLOBAL PROPERTY KV_PROGRAMS)
  foreach(program IN LISTS programs)
    get_target_property(queue ${program} LINK_LIBRARIES)
    set(seen)
    set(extra)
    while(queue)
      list(POP_FRONT queue item)
      if(item IN_LIST seen OR NOT TARGET ${item})
        continue()
      endif()
      list(APPEND seen ${item})
      if(item IN_LIST libraries)
        list(APPEND extra ${item})
        get_target_property(more ${item} LINK_LIBRARIES)
      else()
        get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
      endif()
      if(more)
        list(TRANSFORM more REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
        list(APPEND queue ${more})
      endif()
    endwhile()
    if(extra)
      target_link_libraries(${program} PRIVATE ${extra})
    endif()
  endforeach()
endfunction()
if(KV_SHARED_LIBS)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _kv_check_shared_libraries)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _kv_link_private_libraries)
endif()

# _kv_library_pch_flags(TARGET): records the flags of TARGET that its precompiled
# header must match: its own compile options and definitions, and those its linked
# targets pass on. Runs at the end of the library's folder, where the imported targets
# of its dependencies (pkg-config's, which are local to a folder) are visible. Of the
# macros, only reserved names (_REENTRANT, _GLIBCXX_DEBUG, ...) count: the headers of
# the standard library look at no others, and GCC accepts a header built without a
# macro it never mentions.
function(_kv_library_pch_flags target)
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  get_target_property(queue ${target} LINK_LIBRARIES)
  foreach(var options definitions queue)
    if(NOT ${var})
      set(${var})
    endif()
  endforeach()
  set(seen)
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen OR item MATCHES "^\\$<LINK_ONLY:")
      continue()  # a private dependency of a dependency: linked, not compiled against
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^\\$<")
      list(APPEND options ${item})  # cannot follow it: let it keep the library apart
    elseif(TARGET ${item})
      foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS LINK_LIBRARIES)
        get_target_property(value ${item} INTERFACE_${property})
        if(value)
          if(property STREQUAL "COMPILE_OPTIONS")
            list(APPEND options ${value})
          elseif(property STREQUAL "COMPILE_DEFINITIONS")
            list(APPEND definitions ${value})
          else()
            list(APPEND queue ${value})
          endif()
        endif()
      endforeach()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES options)
  set(reserved)
  foreach(definition IN LISTS definitions)
    # A definition under a condition, $<$<CONFIG:Debug>:NAME>, by the name it defines.
    string(REGEX REPLACE "^(\\$<.*:)?-D" "" name "${definition}")
    string(REGEX REPLACE "^\\$<.*:" "" name "${name}")
    if(name MATCHES "^_")
      list(APPEND reserved ${definition})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES reserved)
  set(definitions ${reserved})
  set_property(GLOBAL APPEND PROPERTY KV_PCH_LIBRARIES ${target})
  set_property(GLOBAL PROPERTY KV_PCH_OPTIONS_${target} "${options}")
  set_property(GLOBAL PROPERTY KV_PCH_DEFINITIONS_${target} "${definitions}")
endfunction()

# _kv_share_library_pchs(): at the end of the project, one precompiled header for each
# set of libraries with the same flags; a library alone with its flags builds its own.
function(_kv_share_library_pchs)
  get_property(libraries GLOBAL PROPERTY KV_PCH_LIBRARIES)
  set(groups)
  foreach(library IN LISTS libraries)
    get_property(options GLOBAL PROPERTY KV_PCH_OPTIONS_${library})
    get_property(definitions GLOBAL PROPERTY KV_PCH_DEFINITIONS_${library})
    string(MD5 group "${options}|${definitions}")
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
    endif()
    list(APPEND members_${group} ${library})
  endforeach()
  set(index 0)
  foreach(group IN LISTS groups)
    list(LENGTH members_${group} count)
    list(GET members_${group} 0 first)
    if(count EQUAL 1)
      target_precompile_headers(${first} PRIVATE ${KV_PCH_STD})
      continue()
    endif()
    math(EXPR index "${index} + 1")
    set(pch kv_pch_library${index})
    _kv_pch_target(${pch})
    # GCC refuses a header precompiled with other -fPIC settings than its user's.
    set_target_properties(${pch} PROPERTIES POSITION_INDEPENDENT_CODE ${KV_SHARED_LIBS})
    get_property(options GLOBAL PROPERTY KV_PCH_OPTIONS_${first})
    get_property(definitions GLOBAL PROPERTY KV_PCH_DEFINITIONS_${first})
    target_compile_options(${pch} PRIVATE ${options})
    target_compile_definitions(${pch} PRIVATE ${definitions})
    foreach(library IN LISTS members_${group})
      target_precompile_headers(${library} REUSE_FROM ${pch})
    endforeach()
  endforeach()
endfunction()
if(KV_PCH)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _kv_share_library_pchs)
endif()

# _kv_speedups(TARGET KIND): PCH and unity build of a target; KIND is library, test
# or bench.
function(_kv_speedups target kind)
  if(KV_PCH)
    if(kind STREQUAL "test")
      # None: see above.
    elseif(kind STREQUAL "bench")
      if(NOT TARGET kv_pch_bench)
        _kv_pch_target(kv_pch_bench <benchmark/benchmark.h>)
        target_link_libraries(kv_pch_bench PRIVATE Threads::Threads benchmark::benchmark)
      endif()
      target_precompile_headers(${target} REUSE_FROM kv_pch_bench)
    else()
      # Grouped once the folder has set all of the library's options.
      # (A deferred call expands its arguments when it runs: EVAL fixes the name now.)
      cmake_language(EVAL CODE "cmake_language(DEFER CALL _kv_library_pch_flags [[${target}]])")
    endif()
  endif()
  if(KV_UNITY)
    if(kind STREQUAL "test")
      set(batch ${KV_UNITY_TEST_BATCH})
    elseif(target IN_LIST KV_UNITY_SMALL_BATCH_TARGETS)
      set(batch ${KV_UNITY_SMALL_BATCH})
    else()
      set(batch ${KV_UNITY_LIBRARY_BATCH})
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC takes a .cpp included into a batch for a header, and a class of it with
      # a member of an anonymous-namespace type for an ODR hazard; it is not one.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
      # GCC 12 sees std::string::find read past a string it inlined from another
      # file of the batch (a known false positive of its object-size tracking).
      if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-stringop-overread)
      endif()
    endif()
  endif()
endfunction()

# kv_test_code(TARGET): a target of test code (a test program or test support library).
function(kv_test_code target)
  target_compile_options(${target} PRIVATE ${KV_TEST_COMPILE_OPTIONS})
  _kv_speedups(${target} test)
endfunction()

# kv_add_library(NAME [SOURCES files...] [PUBLIC libs...] [PRIVATE libs...])
# A library (shared, or static with -DKV_SHARED_LIBS=OFF) of the sources in the current folder (recursively) when no
# SOURCES are given; the project root is the include root ("platform/foundation/value.h").
# Sources of the folder's back ends (kv_add_backend) come in only when found.
function(kv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  set(definitions)
  set(backend_libs)
  foreach(backend IN LISTS KV_BACKENDS)
    list(REMOVE_ITEM ARG_SOURCES ${KV_BACKEND_${backend}_SOURCES} ${KV_BACKEND_${backend}_ELSE})
    if(KV_HAVE_${backend})
      list(APPEND ARG_SOURCES ${KV_BACKEND_${backend}_SOURCES})
      list(APPEND backend_libs PkgConfig::KV_${backend})
      list(APPEND definitions KV_HAVE_${backend}=1)
    else()
      list(APPEND ARG_SOURCES ${KV_BACKEND_${backend}_ELSE})
      list(APPEND definitions KV_HAVE_${backend}=0)
    endif()
  endforeach()
  if(NOT ARG_SOURCES)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
    return()
  endif()
  if(KV_SHARED_LIBS)
    add_library(${name} SHARED ${ARG_SOURCES})
    # Calls inside the library bind inside it: without this GCC assumes any exported
    # function may be replaced at load time, and neither inlines it nor calls it
    # directly. Every symbol the library uses must come from a library it links
    # (-z defs), so a missing dependency fails its link, not a program's start.
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    target_link_options(${name} PRIVATE LINKER:-z,defs)
    set_property(GLOBAL APPEND PROPERTY KV_SHARED_LIBRARIES ${name})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE} ${backend_libs})
  target_compile_definitions(${name} PRIVATE ${definitions})
  _kv_speedups(${name} library)
endfunction()

# kv_add_test(NAME [SOURCES files...] LIBS libs...)
# One test executable per library: every *_test.cpp of the folder when no SOURCES
# are given. Registered with CTest as one test; runs from a fresh temporary folder.
function(kv_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()  # nothing written yet
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kv_test_main)
  set_property(GLOBAL APPEND PROPERTY KV_PROGRAMS ${name})
  kv_test_code(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "KV_SOURCE_DIR=${PROJECT_SOURCE_DIR};KV_BINARY_DIR=${PROJECT_BINARY_DIR}")
  # Window programs run beside the others: they wait for the app's own word that it rests,
  # not for the screen to hold still, and spend most of their time waiting on it.
endfunction()

# kv_add_bench(NAME [SOURCES files...] LIBS libs...)
function(kv_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY KV_PROGRAMS ${name})
  _kv_speedups(${name} bench)
endfunction()

# kv_tool_inputs(VAR TOOL LIBS...): what a build step that runs the program TOOL
# (named in its COMMAND, which builds TOOL first) depends on: TOOL's own objects and
# the files of LIBS, the libraries whose code decides what it writes. A DEPENDS on
# TOOL itself, or on Foundation, would rerun the step with every change to Foundation:
# rendering the icons and the demo tiles then took longer than rebuilding the rest.
function(kv_tool_inputs var tool)
  set(inputs $<TARGET_OBJECTS:${tool}>)
  foreach(lib IN LISTS ARGN)
    list(APPEND inputs $<TARGET_FILE:${lib}>)
  endforeach()
  set(${var} ${inputs} PARENT_SCOPE)
endfunction()
