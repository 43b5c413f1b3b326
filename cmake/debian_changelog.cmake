# SPDX-License-Identifier: MIT
#
# Writes the Debian changelog of the package: one entry in Debian's syntax for this version,
# which dpkg-parsechangelog and lintian read, and then NEWS.md whole, after the "Old Changelog:"
# line that tells them to stop reading.
#   cmake -DNEWS=NEWS.md -DVERSION=0.2.0 -DDATE=2026-12-20 -DMAINTAINER="Name <address>"
#         -DOUTPUT=changelog -P debian_changelog.cmake

foreach(input IN ITEMS NEWS VERSION DATE MAINTAINER OUTPUT)
  if(NOT DEFINED ${input} OR "${${input}}" STREQUAL "")
    message(FATAL_ERROR "debian_changelog.cmake needs -D${input}=...")
  endif()
endforeach()
if(NOT DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "DATE '${DATE}' is not YYYY-MM-DD")
endif()
set(year ${CMAKE_MATCH_1})
set(month ${CMAKE_MATCH_2})
set(day ${CMAKE_MATCH_3})
set(day_text ${day})
# Without the leading zeros, which math() would read as octal.
string(REGEX REPLACE "^0" "" month "${month}")
string(REGEX REPLACE "^0" "" day "${day}")

# The day of the week, which the date of a Debian changelog names (Zeller's congruence).
set(y ${year})
set(m ${month})
if(m LESS 3)
  math(EXPR m "${m} + 12")
  math(EXPR y "${y} - 1")
endif()
math(EXPR weekday
  "(${day} + (13 * (${m} + 1)) / 5 + ${y} % 100 + (${y} % 100) / 4 + (${y} / 100) / 4 + 5 * (${y} / 100)) % 7")
set(weekdays Sat Sun Mon Tue Wed Thu Fri)
list(GET weekdays ${weekday} weekday_name)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR month_index "${month} - 1")
list(GET months ${month_index} month_name)

file(READ "${NEWS}" news)
if(NOT news MATCHES "\n## ${VERSION}\n")
  message(FATAL_ERROR "${NEWS} has no '## ${VERSION}' heading")
endif()

file(WRITE "${OUTPUT}.new"
"otpad (${VERSION}) unstable; urgency=medium

  * Release ${VERSION}. What changed is told by the news below (NEWS.md).

 -- ${MAINTAINER}  ${weekday_name}, ${day_text} ${month_name} ${year} 00:00:00 +0000

Old Changelog:

${news}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
