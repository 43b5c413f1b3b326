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
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
otpad_date_fields("${DATE}" year month day)
# The day of the month as written, with its leading zero.
string(SUBSTRING "${DATE}" 8 2 day_text)

# The day of the week, which the date of a Debian changelog names: 1970-01-01 was a Thursday.
otpad_date_epoch(epoch "${DATE}")
math(EXPR weekday "(${epoch} / 86400) % 7")
set(weekdays Thu Fri Sat Sun Mon Tue Wed)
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
