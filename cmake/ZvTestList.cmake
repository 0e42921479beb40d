# Run at build time (cmake -P) after a test binary links: lists its GoogleTest cases and writes
# the CTest file that registers them. A suite runs as one process ("Suite.*"), so the cost of
# starting and ending a sanitized process is paid once per suite; the suites named in ISOLATED
# run one process per case ("Suite.Case"), for cases that need the process-wide state of the
# application fresh.
#   -D BINARY=path -D OUTPUT=file -D ISOLATED=Suite,... -D LABEL=binary-name -D SKIP_CODE=exit-code
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" ISOLATED "${ISOLATED}")

execute_process(COMMAND "${BINARY}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# Names are quoted with brackets of their own length, so no name can end the quote.
function(quoted text out)
  set(eq "=")
  while(text MATCHES "]${eq}]")
    string(APPEND eq "=")
  endwhile()
  set(${out} "[${eq}[${text}]${eq}]" PARENT_SCOPE)
endfunction()

set(script "")
function(register name filter)
  quoted("${name}" qname)
  quoted("--gtest_filter=${filter}" qfilter)
  quoted("${BINARY}" qbinary)
  string(APPEND script "add_test(${qname} ${qbinary} ${qfilter})\n"
    "set_tests_properties(${qname} PROPERTIES LABELS ${LABEL} SKIP_RETURN_CODE ${SKIP_CODE})\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^ ")
    # "Suite." or "Prefix/Suite.  # TypeParam = ..."
    string(REGEX REPLACE "\\.( +#.*)?$" "" suite "${line}")
    if(NOT suite IN_LIST ISOLATED)
      register("${suite}.*" "${suite}.*")
    endif()
  elseif(suite IN_LIST ISOLATED)
    string(STRIP "${line}" test)
    string(REGEX REPLACE " +#.*" "" test "${test}")
    register("${suite}.${test}" "${suite}.${test}")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
