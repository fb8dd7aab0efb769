# Run by CTest (included from a suite's <suite>_groups_include.cmake): one
# test per GoogleTest fixture of the suite, each running all the fixture's
# tests in one process. The list is made from the executable's own listing
# and made again whenever the executable (or this file) is newer than it.
#
# Set by the include file: _suite, _exe, _dir, _filter (which tests are
# grouped), _exclude (the negative part each fixture's filter keeps),
# _labels, _env, _out.
if(NOT EXISTS "${_exe}")
  # The suite is not built: one test that fails, naming the executable.
  add_test("${_suite}_NOT_BUILT" "${_exe}")
  return()
endif()

if(NOT EXISTS "${_out}" OR "${_exe}" IS_NEWER_THAN "${_out}" OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${_out}"
   OR "${_include}" IS_NEWER_THAN "${_out}")
  execute_process(COMMAND "${_exe}" --gtest_list_tests "--gtest_filter=${_filter}"
                  WORKING_DIRECTORY "${_dir}" TIMEOUT 60
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${_suite}: listing its tests failed (${rc}):\n${listing}\n${listing_errors}")
  endif()
  # A fixture's line is its name and a dot, at the start of the line (a typed
  # fixture's line goes on with "  # TypeParam = ..."); its tests' lines are
  # indented. A fixture with no test left by the filter is not listed.
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(body "")
  set(fixture "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( |$)")
      set(fixture "${CMAKE_MATCH_1}")
    elseif(fixture AND line MATCHES "^  [^ ]")
      set(name "${_suite}/${fixture}.*")
      string(APPEND body "add_test([==[${name}]==] [==[${_exe}]==] [==[--gtest_filter=${fixture}.*${_exclude}]==])\n")
      string(APPEND body "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${_dir}]==]"
                         " LABELS [==[${_labels}]==]")
      if(_env)
        string(APPEND body " ENVIRONMENT [==[${_env}]==]")
      endif()
      string(APPEND body ")\n")
      set(fixture "")
    endif()
  endforeach()
  file(WRITE "${_out}" "${body}")
endif()
include("${_out}")
