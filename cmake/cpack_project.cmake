# SPDX-License-Identifier: MIT
#
# Read by cpack (CPACK_PROJECT_CONFIG_FILE) before it makes a package or the source tarball, so
# that the date is the one of the source as it is when it is packed, not when it was configured.
# CPack stamps SOURCE_DATE_EPOCH on every file of a .deb and of a tarball; what it cannot make
# the same from build to build is finished by the script run after it.

include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
otpad_source_date_epoch(otpad_epoch "${CPACK_OTPAD_SOURCE_DIR}" "${CPACK_OTPAD_RELEASE_DATE}")
set(ENV{SOURCE_DATE_EPOCH} ${otpad_epoch})

if(CPACK_GENERATOR STREQUAL "DEB")
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_finish.cmake)
elseif(CPACK_GENERATOR STREQUAL "TXZ" AND NOT CPACK_INSTALL_CMAKE_PROJECTS)
  # The source tarball: CPackSourceConfig.cmake packs directories, not an install.
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/source_tarball.cmake)
endif()
