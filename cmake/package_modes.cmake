# SPDX-License-Identifier: MIT
#
# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged tree before it is packed: every directory
# becomes 0755. cmake --install creates directories with the mode of the umask (0700 under the
# umask 077), and dpkg would unpack them so, unreadable to all but root. The files have fixed
# modes already.

if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  message(FATAL_ERROR "no staged tree at '${CPACK_TEMPORARY_INSTALL_DIRECTORY}'")
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(entry IN ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" ${entries})
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
