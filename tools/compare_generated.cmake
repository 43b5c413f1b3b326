# SPDX-License-Identifier: MIT
execute_process(COMMAND ${GENERATOR} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()

# With -DUNICODE_VERSIONED=ON the generated file names the Unicode version of this machine's ICU,
# the committed one that of its tables. Another ICU's Unicode has other tables, which are no sign
# of staleness, so then nothing is compared.
function(unicode_version_of file out)
  file(STRINGS ${file} line REGEX "^constexpr std::string_view kUnicodeVersion = \"[0-9.]+\";$")
  if(NOT line MATCHES "\"([0-9.]+)\"")
    message(FATAL_ERROR "${file} names no Unicode version (kUnicodeVersion)")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
if(UNICODE_VERSIONED)
  unicode_version_of(${OUTPUT} icu_version)
  unicode_version_of(${COMMITTED} tables_version)
  if(NOT icu_version STREQUAL tables_version)
    # The test's SKIP_REGULAR_EXPRESSION matches this line.
    message("Skipped: ICU here has Unicode ${icu_version}, the committed tables are for Unicode "
            "${tables_version}; they are compared only with an ICU of Unicode ${tables_version}")
    return()
  endif()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is stale; regenerate it from ${GENERATOR}")
endif()
