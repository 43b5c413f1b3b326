# SPDX-License-Identifier: MIT
#
# Run by cpack (CPACK_POST_BUILD_SCRIPTS, for the source tarball) before it copies the tarball
# out: packs the tree that CPack gathered once more with GNU tar, so that the tarball is the same
# whoever makes it. CPack stores the files in the order the file system lists them and with the
# modes of the checkout, which follow the umask of whoever cloned it; here they are sorted by
# name, owned by 0:0, readable by all (and executable where the owner may run them), and dated
# SOURCE_DATE_EPOCH, which cpack_project.cmake set.

include(${CMAKE_CURRENT_LIST_DIR}/cpack_finish_common.cmake)
find_program(OTPAD_TAR tar)
find_program(OTPAD_XZ xz)
if(NOT OTPAD_TAR OR NOT OTPAD_XZ)
  finish_failed("the source tarball is packed with GNU tar and xz")
endif()

set(top "${CPACK_PACKAGE_FILE_NAME}")
set(tarball "${CPACK_TOPLEVEL_DIRECTORY}/${top}.tar.xz")
if(NOT CPACK_PACKAGE_FILES STREQUAL "${tarball}"
    OR NOT IS_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}/${top}")
  finish_failed("expected CPack to have made ${tarball} alone from the tree "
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
  ERROR_VARIABLE error RESULTS_VARIABLE statuses)
if(NOT statuses STREQUAL "0;0")
  file(REMOVE "${tarball}.new")
  string(REPLACE ";" " and " statuses "${statuses}")
  finish_failed("packing ${top}.tar.xz failed (tar and xz exited ${statuses}): ${error}")
endif()
file(RENAME "${tarball}.new" "${tarball}")
