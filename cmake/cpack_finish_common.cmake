# SPDX-License-Identifier: MIT
#
# The opening of the scripts that cpack runs on what it made (CPACK_POST_BUILD_SCRIPTS):
# finish_failed, and the date that cpack_project.cmake set, in `epoch`.

# cpack copies out what it made even when a script fails: an unfinished package or tarball is
# removed first, so that none leaves it.
function(finish_failed)
  file(REMOVE ${CPACK_PACKAGE_FILES})
  message(FATAL_ERROR ${ARGN})
endfunction()

if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  finish_failed("no SOURCE_DATE_EPOCH: was cpack_project.cmake not read?")
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})
