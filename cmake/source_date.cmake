# SPDX-License-Identifier: MIT
#
# The one date that the packages and the source tarball give every file they hold, so that the
# same source makes them the same byte for byte wherever, whenever and by whomever it is built:
#   - SOURCE_DATE_EPOCH from the environment, when it is set;
#   - else the time of the last commit, when the source is a git checkout of its own and git is
#     installed;
#   - else the release date beside project(), at 00:00 UTC.
#
#   otpad_source_date_epoch(<variable> <source dir> <release date YYYY-MM-DD>)

# The year, month and day of a date YYYY-MM-DD, a day of the (proleptic Gregorian) calendar.
# math() and if() read the fields as decimal numbers, leading zeros and all.
function(otpad_date_fields date year_out month_out day_out)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "the date '${date}' is not YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day ${CMAKE_MATCH_3})
  if(month LESS 1 OR month GREATER 12)
    message(FATAL_ERROR "the date '${date}' has no such month")
  endif()
  set(month_days 31 28 31 30 31 30 31 31 30 31 30 31)
  math(EXPR month_index "${month} - 1")
  list(GET month_days ${month_index} last_day)
  # February has 29 days in the years divisible by 4, but not in the centuries not divisible
  # by 400.
  math(EXPR by_4 "${year} % 4")
  math(EXPR by_100 "${year} % 100")
  math(EXPR by_400 "${year} % 400")
  if(month EQUAL 2 AND by_4 EQUAL 0 AND (NOT by_100 EQUAL 0 OR by_400 EQUAL 0))
    set(last_day 29)
  endif()
  if(day LESS 1 OR day GREATER last_day)
    message(FATAL_ERROR "the date '${date}' has no such day: its month has ${last_day}")
  endif()
  set(${year_out} ${year} PARENT_SCOPE)
  set(${month_out} ${month} PARENT_SCOPE)
  set(${day_out} ${day} PARENT_SCOPE)
endfunction()

# The seconds from 1970-01-01 to 00:00 UTC of a date (the proleptic Gregorian calendar).
function(otpad_date_epoch out date)
  otpad_date_fields("${date}" year month day)
  # Days counted in years that start on 1 March, so that the leap day ends a year: 146097 days
  # in every 400 years, 365 in a year and one more in every fourth but the centuries not
  # divisible by 400. 719468 days lie between 0000-03-01 and 1970-01-01.
  math(EXPR shifted_month "(${month} + 9) % 12")
  math(EXPR shifted_year "${year} - ${shifted_month} / 10")
  math(EXPR era "${shifted_year} / 400")
  math(EXPR year_of_era "${shifted_year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
    "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR seconds "(${era} * 146097 + ${day_of_era} - 719468) * 86400")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

function(otpad_source_date_epoch out source release_date)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH='$ENV{SOURCE_DATE_EPOCH}' is not a number of seconds")
    endif()
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()

  # Only a repository of the source's own: a tarball unpacked inside some other repository must
  # not take that one's date.
  # git as the shell finds it, on PATH alone.
  find_program(OTPAD_GIT_PROGRAM git NO_CMAKE_SYSTEM_PATH)
  if(OTPAD_GIT_PROGRAM AND EXISTS "${source}/.git")
    execute_process(COMMAND "${OTPAD_GIT_PROGRAM}" -C "${source}" log -1 --format=%ct
      OUTPUT_VARIABLE commit_time ERROR_VARIABLE error RESULT_VARIABLE status
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    # A repository that git cannot read (another user's, say, which git refuses) must not give
    # the release date instead of the commit's, and a package unlike the one published for it.
    if(NOT status EQUAL 0 OR NOT commit_time MATCHES "^[0-9]+$")
      message(FATAL_ERROR "git cannot tell the date of the last commit in ${source}: ${error}"
        "Set SOURCE_DATE_EPOCH to the date to build with.")
    endif()
    set(${out} ${commit_time} PARENT_SCOPE)
    return()
  endif()
  otpad_date_epoch(release_epoch "${release_date}")
  set(${out} ${release_epoch} PARENT_SCOPE)
endfunction()
