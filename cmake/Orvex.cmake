# Shared helpers: every subsystem is one static library named after its folder,
# made of every source file below that folder.

# The suites' own files: -O1 in the release build. The clang sanitizer build
# compiles them unoptimised, in half the time or less (the test framework's
# templates dominate them), while the libraries they test stay at -O1 there.
# The g++ builds keep -O1: unoptimised, g++ calls the inline members of the
# libraries' extern templates out of line, and the libraries hold no copy.
if((ORVEX_SANITIZE OR ORVEX_COVERAGE) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(ORVEX_TEST_OPTIMIZE -O0)
else()
  set(ORVEX_TEST_OPTIMIZE -O1)
endif()
# In the g++ builds (release, ThreadSanitizer) the suites carry no debug
# information of their own files, while the libraries they test keep their
# line tables: a failed check names its file and line itself, a sanitizer
# report still names the suites' functions, and at -O1 g++'s line tables of
# the test framework's templates were two thirds to three quarters of the
# suites' objects (0.32 of 0.44 GB in the release build) and a good part of
# every test program the links compress. The clang build's unoptimised
# suites have small line tables and keep them.
if(ORVEX_TEST_OPTIMIZE STREQUAL "-O1")
  list(APPEND ORVEX_TEST_OPTIMIZE -g0)
endif()

function(orvex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
endfunction()

# orvex_managed_code(<target>): a target that holds managed code (the runtime,
# its class libraries, the scripting API, the game and their tests). Managed
# code relies on offsetof over polymorphic classes (g++ computes it exactly)
# and on 32-bit arithmetic that wraps; the flags stay on the targets that
# write such code and never reach the engine's own libraries.
function(orvex_managed_code target)
  target_compile_options(${target} PRIVATE -Wno-invalid-offsetof -fwrapv)
  # clang refuses a precompiled header built with another overflow rule.
  get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(reused)
    orvex_test_pch(orvex_test_pch_managed -Wno-invalid-offsetof -fwrapv)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM orvex_test_pch_managed)
  endif()
endfunction()

# orvex_test_pch(<name> [options...]): the suites' precompiled test framework,
# built once per set of compile options and shared by every suite that
# compiles with them. One copy per suite cost about 100 MB of disk each.
function(orvex_test_pch name)
  if(TARGET ${name})
    return()
  endif()
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// The precompiled test framework's own translation unit.\n")
  endif()
  add_library(${name} OBJECT ${src})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  target_compile_options(${name} PRIVATE ${ORVEX_TEST_OPTIMIZE} ${ARGN})
  # Suites linking SDL get _REENTRANT from it, and the C library's headers
  # read it, so every suite and the shared header are built with it.
  target_compile_definitions(${name} PRIVATE _REENTRANT)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  orvex_warnings(${name})
  orvex_pch_checksum(${name} ${ARGN})
endfunction()

# orvex_pch_checksum(<pch target> [options...]): the compiler cache's name for
# a precompiled header. g++'s and clang's header images are not reproducible
# (two builds of the same header differ byte for byte), so the cache, which
# hashes the image every suite object includes, missed every suite object in
# every new checkout. With the cache's pch_external_checksum rule it hashes
# <image>.sum instead when the file is there: written here, at configure
# time, from what the image is made of (the compiler and its version, the
# build's and the header's options, and every header of the test framework),
# it is the same in every checkout and changes with any of them.
function(orvex_pch_checksum name)
  file(GLOB_RECURSE headers ${GTEST_INCLUDE_DIRS}/gtest/*.h /usr/include/gtest/*.h /usr/include/gmock/*.h)
  list(REMOVE_DUPLICATES headers)
  list(SORT headers)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  set(identity "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}\n${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}\n${ORVEX_TEST_OPTIMIZE} ${ARGN} -D_REENTRANT\n")
  foreach(h IN LISTS headers)
    file(SHA256 ${h} sum)
    string(APPEND identity "${h} ${sum}\n")
  endforeach()
  string(SHA256 checksum "${identity}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir)
  foreach(image cmake_pch.hxx.gch cmake_pch.hxx.pch)
    file(CONFIGURE OUTPUT ${dir}/${image}.sum CONTENT "${checksum}\n")
  endforeach()
endfunction()

# orvex_library(<name> DIR <folder> [DEPS <targets...>] [EXCLUDE <regex>])
function(orvex_library name)
  cmake_parse_arguments(A "" "DIR;EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${A_DIR}/*.cpp ${A_DIR}/*.c)
  if(A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(NOT srcs)
    # Headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  orvex_warnings(${name})
endfunction()

# _orvex_discover(<suite> <gtest filter> <labels> <environment>): the
# suite's tests that the filter passes, discovered when CTest runs.
function(_orvex_discover name filter labels env)
  set(args)
  if(filter)
    set(args TEST_FILTER "${filter}")
  endif()
  if(env)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${args}
                         PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${args} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# orvex_test_suite(<name> DIR <folders...> DEPS <targets...> [EXCLUDE <regex>]
#                  [ENV <VAR=value...>] [GROUPS <fixtures...>]
#                  [GROUP_ALL]
#                  [UNDRAWN <fixtures...>] [COVERED <tests...>]): one GoogleTest
# executable per subsystem, discovered by CTest, its tests run with ENV added.
# Each test runs in a process of its own, except those of the GROUPS
# fixtures: each of those runs all its tests in one process (one CTest test
# named FIXTURE.*), for fixtures whose tests only read what one expensive
# suite set-up made (a player run), or share an expensive start (a device
# and the shaders its engine start writes), which would otherwise be redone
# for every test; the output still names each test. With GROUP_ALL every
# other fixture of the suite runs that way too (one CTest test named
# SUITE/FIXTURE.*, listed when CTest runs): a process start (and under the
# sanitizers their own start) costs more than most unit tests, so it is paid
# once per fixture. A test of a process's own start or exit (a death test)
# is isolated by GoogleTest itself, in a child process. The UNDRAWN fixtures'
# player runs are read only through their logs, traces and files, never
# their pixels: they run on Mesa's no-op driver (GALLIUM_NOOP), which takes
# every GL call as llvmpipe would (the same limits, the same shader compiler
# and errors) but rasterizes nothing, the most of a headless run's
# processor time.
# _orvex_group_fixtures(<suite> <negative gtest filter> <labels> <environment>):
# one CTest test per fixture of the suite's tests that the filter passes,
# listed when CTest runs (cmake/OrvexFixtureGroups.cmake).
function(_orvex_group_fixtures name exclude labels env)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_groups_include.cmake)
  set(filter "*${exclude}")
  file(GENERATE OUTPUT ${include} CONTENT
"set(_suite [==[${name}]==])
set(_exe [==[$<TARGET_FILE:${name}>]==])
set(_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(_filter [==[${filter}]==])
set(_exclude [==[${exclude}]==])
set(_labels [==[${labels}]==])
set(_env [==[${env}]==])
set(_include [==[${include}]==])
set(_out [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_groups.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/OrvexFixtureGroups.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

function(orvex_test_suite name)
  cmake_parse_arguments(A "GROUP_ALL" "EXCLUDE;ONLY" "DIR;DEPS;LABELS;ENV;GROUPS;UNDRAWN;COVERED" ${ARGN})
  set(srcs)
  foreach(dir ${A_DIR})
    file(GLOB_RECURSE dir_srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  if(A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  # Suites that share a folder tree take the files that ONLY matches.
  if(A_ONLY)
    list(FILTER srcs INCLUDE REGEX "${A_ONLY}")
  endif()
  # Every suite fails, rather than skips, the tests of a suite whose set-up failed.
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/SuiteSetUpFailures.cpp)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ORVEX_TEST_OPTIMIZE})
  orvex_test_pch(orvex_test_pch)
  target_compile_definitions(${name} PRIVATE _REENTRANT)
  target_precompile_headers(${name} REUSE_FROM orvex_test_pch)
  orvex_warnings(${name})
  # One label per suite; "threaded" marks the suites that also run under ThreadSanitizer.
  if(NOT A_LABELS)
    set(A_LABELS ${name})
  endif()
  # The sanitizers' suppression files are named by the test presets, for
  # every suite alike. A suite gives at most one variable of its own: the
  # discovered tests take the property's value as it stands, and a second
  # variable would be read as a property name of its own and lost.
  list(LENGTH A_ENV env_count)
  if(env_count GREATER 1)
    message(FATAL_ERROR "${name}: one ENV variable per suite (${A_ENV})")
  endif()
  if(A_UNDRAWN AND A_ENV)
    message(FATAL_ERROR "${name}: UNDRAWN fixtures take no ENV of the suite's")
  endif()
  # The tests of COVERED (whole names, or FIXTURE.* for a group) take the
  # suite's label with _asan_covered added (e2e_asan_covered): end-to-end
  # runs whose lines the unit suites and the other runs already reach, which
  # the sanitizer build leaves out (docs/testing.md lists them with what
  # covers them). One label, as a discovered test's properties are a flat
  # list where a second label would be read as a property's name.
  list(LENGTH A_LABELS label_count)
  if(A_COVERED AND NOT label_count EQUAL 1)
    message(FATAL_ERROR "${name}: COVERED tests need a suite of one label (${A_LABELS})")
  endif()
  set(covered_label "${A_LABELS}_asan_covered")
  set(covered_tests)
  set(covered_undrawn)
  foreach(t ${A_COVERED})
    if(t MATCHES "\\.\\*$")
      continue()
    endif()
    string(REGEX REPLACE "\\..*" "" fixture "${t}")
    string(REGEX REPLACE "^.*/" "" fixture "${fixture}")
    if(fixture IN_LIST A_UNDRAWN)
      list(APPEND covered_undrawn "${t}")
    else()
      list(APPEND covered_tests "${t}")
    endif()
  endforeach()
  set(apart ${A_GROUPS} ${A_UNDRAWN})
  list(TRANSFORM apart APPEND ".*")
  list(APPEND apart ${covered_tests})
  list(JOIN apart ":" apart_filter)
  set(filter)
  if(apart_filter)
    set(filter "-${apart_filter}")
  endif()
  if(A_GROUP_ALL)
    if(A_UNDRAWN OR A_COVERED)
      message(FATAL_ERROR "${name}: GROUP_ALL takes no UNDRAWN or COVERED fixtures")
    endif()
    _orvex_group_fixtures(${name} "${filter}" "${A_LABELS}" "${A_ENV}")
  else()
    _orvex_discover(${name} "${filter}" "${A_LABELS}" "${A_ENV}")
  endif()
  if(covered_tests)
    list(JOIN covered_tests ":" covered_filter)
    _orvex_discover(${name} "${covered_filter}" "${covered_label}" "${A_ENV}")
  endif()
  if(A_UNDRAWN)
    list(TRANSFORM A_UNDRAWN APPEND ".*" OUTPUT_VARIABLE undrawn_patterns)
    list(JOIN undrawn_patterns ":" undrawn_filter)
    if(covered_undrawn)
      list(JOIN covered_undrawn ":" covered_filter)
      _orvex_discover(${name} "${covered_filter}" "${covered_label}" "GALLIUM_NOOP=true")
      set(undrawn_filter "${undrawn_filter}-${covered_filter}")
    endif()
    _orvex_discover(${name} "${undrawn_filter}" "${A_LABELS}" "GALLIUM_NOOP=true")
  endif()
  foreach(group ${A_GROUPS})
    # A COVERED test of the fixture is a test of its own (above), left out here.
    set(group_filter "${group}.*")
    set(group_covered ${covered_tests})
    list(FILTER group_covered INCLUDE REGEX "^${group}\\.")
    if(group_covered)
      list(JOIN group_covered ":" group_covered)
      string(APPEND group_filter "-${group_covered}")
    endif()
    add_test(NAME "${group}.*" COMMAND ${name} "--gtest_filter=${group_filter}" --gtest_also_run_disabled_tests
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(labels ${A_LABELS})
    if("${group}.*" IN_LIST A_COVERED)
      set(labels ${covered_label})
    endif()
    set_tests_properties("${group}.*" PROPERTIES LABELS "${labels}")
    if(A_ENV)
      set_tests_properties("${group}.*" PROPERTIES ENVIRONMENT "${A_ENV}")
    endif()
  endforeach()
  # The ThreadSanitizer build compiles only what its suites need.
  if("threaded" IN_LIST A_LABELS)
    if(NOT TARGET threaded_suites)
      add_custom_target(threaded_suites)
    endif()
    add_dependencies(threaded_suites ${name})
  endif()
endfunction()

# orvex_benchmark(<name> SOURCES <files...> DEPS <targets...>)
function(orvex_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${A_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${A_DEPS} benchmark::benchmark Threads::Threads)
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  orvex_warnings(bench_${name})
  # Benchmarks are run for their figures, not debugged: linked without the
  # libraries' line tables they take half the disk (0.4 GB for all of them).
  target_link_options(bench_${name} PRIVATE -Wl,--strip-debug)
endfunction()

# orvex_path_definitions(<target> NAME="path"...): paths of this checkout or
# its build (a folder of the source tree, a built program) handed to the
# target's code. A path differs from one clone to the next, and a compiled
# file that holds one would miss the compiler cache in every new clone; so
# the macro carries the path relative to the folder the target's program is
# built in, and expands to tests/support/BuildTreePath.h's call that joins it
# to the running program's own folder (a file that names one includes that
# header). Each goes only to the target's files that name the macro, found
# when the build is configured (a file that starts naming one needs a new
# configure). A path outside the checkout and the build folder is the same
# in every clone and is an ordinary definition instead.
function(orvex_path_definitions target)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(src_dir ${target} SOURCE_DIR)
  get_target_property(out_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT out_dir)
    get_target_property(out_dir ${target} BINARY_DIR)
  endif()
  # The running program finds its folder with symbolic links resolved: the
  # relative paths are taken between resolved folders too.
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" real_source)
  file(REAL_PATH "${CMAKE_BINARY_DIR}" real_binary)
  file(RELATIVE_PATH out_in_binary "${CMAKE_BINARY_DIR}" "${out_dir}")
  set(real_out "${real_binary}/${out_in_binary}")
  foreach(def ${ARGN})
    if(NOT def MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=\"(.*)\"$")
      message(FATAL_ERROR "orvex_path_definitions(${target}): '${def}' is not NAME=\"path\"")
    endif()
    set(macro "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    if(path MATCHES "^\\$<TARGET_FILE:[^>]+>$")
      # A program of the build, placed where its own target puts it.
      set(relative "$<PATH:RELATIVE_PATH,${path},$<TARGET_FILE_DIR:${target}>>")
    else()
      string(FIND "${path}/" "${CMAKE_BINARY_DIR}/" in_binary)
      string(FIND "${path}/" "${PROJECT_SOURCE_DIR}/" in_source)
      if(in_binary EQUAL 0)
        file(RELATIVE_PATH rest "${CMAKE_BINARY_DIR}" "${path}")
        set(real_path "${real_binary}/${rest}")
      elseif(in_source EQUAL 0)
        file(RELATIVE_PATH rest "${PROJECT_SOURCE_DIR}" "${path}")
        set(real_path "${real_source}/${rest}")
      else()
        message(FATAL_ERROR "orvex_path_definitions(${target}): ${path} is outside the checkout and its build")
      endif()
      file(RELATIVE_PATH relative "${real_out}" "${real_path}")
      if(relative STREQUAL "")
        set(relative ".")
      endif()
    endif()
    set(value "${macro}=::orvex::testsupport::BuildTreePath(\"${relative}\")")
    foreach(src ${srcs})
      if(NOT IS_ABSOLUTE "${src}")
        set(src "${src_dir}/${src}")
      endif()
      if(NOT EXISTS "${src}" OR IS_DIRECTORY "${src}")
        continue()
      endif()
      file(STRINGS "${src}" uses REGEX "${macro}" LIMIT_COUNT 1)
      if(uses)
        set_property(SOURCE "${src}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS "${value}")
      endif()
    endforeach()
  endforeach()
endfunction()

# The generators' steps that write a folder of their own run through
# scripts/cached-run, which copies the folder from an earlier run of the same
# step on the same inputs (by content, as a new checkout has new file
# times). ORVEX_DATAGEN_READS: what the data tool reads besides its
# description, named as the step's inputs: the game's data and the system's
# fonts it lays texts out with.
set(ORVEX_CACHED_RUN ${PROJECT_SOURCE_DIR}/scripts/cached-run --source ${PROJECT_SOURCE_DIR} --build ${CMAKE_BINARY_DIR})
set(ORVEX_DATAGEN_READS --read ${PROJECT_SOURCE_DIR}/data --read /usr/share/fonts/truetype/dejavu)

# orvex_gc_stress(<suite> [ENV <VAR=value...>]): the suite again with a
# collection every few allocations, to catch managed references kept where the
# collector does not look. The rerun is split into shards (GoogleTest's own
# sharding), so that a large suite's rerun spreads over the processors instead
# of ending the test stage alone.
set(ORVEX_GC_STRESS_SHARDS 4 CACHE STRING "Shards of each collection-stress rerun")
function(orvex_gc_stress suite)
  cmake_parse_arguments(A "" "" "ENV" ${ARGN})
  math(EXPR last "${ORVEX_GC_STRESS_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${suite}_gc_stress_${i} COMMAND ${suite})
    set_tests_properties(${suite}_gc_stress_${i} PROPERTIES
      ENVIRONMENT "ZALTRO_GC_STRESS=5;GTEST_TOTAL_SHARDS=${ORVEX_GC_STRESS_SHARDS};GTEST_SHARD_INDEX=${i};${A_ENV}"
      LABELS managed_stress)
  endforeach()
endfunction()
