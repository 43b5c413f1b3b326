# SPDX-License-Identifier: MIT
#
# Run by cpack (CPACK_POST_BUILD_SCRIPTS, for the source tarball) before it copies the tarball
# out: packs the tree that CPack gathered once more with GNU tar, so that the tarball is the same
# whoever makes it. CPack stores the files in the order the file system lists them and with the
# modes of the checkout, which follow the umask of whoever cloned it; here they are sorted by
# name, owned by 0:0, readable by all (and executable where the owner may run them), and dated
# SOURCE_DATE_EPOCH, which cpack_project.cmake set.

if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no SOURCE_DATE_EPOCH: was cpack_project.cmake not read?")
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})
find_program(OTPAD_TAR tar)
find_program(OTPAD_XZ xz)
if(NOT OTPAD_TAR OR NOT OTPAD_XZ)
  message(FATAL_ERROR "the source tarball is packed with GNU tar and xz")
endif()

set(top "${CPACK_PACKAGE_FILE_NAME}")
set(tarball "${CPACK_TOPLEVEL_DIRECTORY}/${top}.tar.xz")
if(NOT CPACK_PACKAGE_FILES STREQUAL tarball OR NOT IS_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}/${top}")
  message(FATAL_ERROR "expected CPack to have made ${tarball} alone from the tree "
    "${CPACK_TOPLEVEL_DIRECTORY}/${top}, not '${CPACK_PACKAGE_FILES}'")
endif()
# The GNU format stores no access or change times; xz in one thread cuts its blocks the same
# way on every machine.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
    "${OTPAD_TAR}" --create --file=- --format=gnu --sort=name --mtime=@${epoch}
      --owner=0 --group=0 --numeric-owner --mode=u+rwX,go=rX
      --directory=${CPACK_TOPLEVEL_DIRECTORY} ${top}
  COMMAND "${OTPAD_XZ}" --threads=1 -6 --stdout
  OUTPUT_FILE "${tarball}.new"
  COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${tarball}.new" "${tarball}")
