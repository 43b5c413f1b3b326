# SPDX-License-Identifier: MIT
#
# Run by cpack (CPACK_POST_BUILD_SCRIPTS, for the DEB generator) on each package it made, before
# it copies them out: each is unpacked with dpkg-deb and packed again by dpkg-deb --build, with
# the same files, modes and control files, so that the package is the same whoever builds it.
#   - CPack gives the ar members of a .deb the modes of its temporary files, that is of the
#     packager's umask (-rw------- under 077); dpkg-deb gives them 0644.
#   - CPack's Installed-Size adds up the sizes that the file system reports, directories
#     included (4 KiB each on ext4, other sizes elsewhere); Debian counts each file's size
#     rounded up to KiB and one KiB for every other entry, as dpkg-gencontrol does in the tree
#     it writes DEBIAN/control into. That count replaces CPack's.
#   - Every entry gets the date of SOURCE_DATE_EPOCH, which cpack_project.cmake set.

include(${CMAKE_CURRENT_LIST_DIR}/cpack_finish_common.cmake)
# Symbolic links are counted, not followed.
cmake_policy(SET CMP0009 NEW)
find_program(OTPAD_DPKG_DEB dpkg-deb)
find_program(OTPAD_FIND find)
find_program(OTPAD_TOUCH touch)
if(NOT OTPAD_DPKG_DEB OR NOT OTPAD_FIND OR NOT OTPAD_TOUCH)
  finish_failed("the packages are finished with dpkg-deb, find and touch (dpkg, findutils, "
    "coreutils)")
endif()

# Installed-Size in KiB of the tree, counted as dpkg-gencontrol counts it: the tree itself and
# its DEBIAN directory, each directory and each file, a symbolic link as the length of its target.
function(installed_size tree out)
  file(GLOB_RECURSE entries RELATIVE "${tree}" LIST_DIRECTORIES true "${tree}/*")
  set(size 2)
  foreach(entry IN LISTS entries)
    if(entry STREQUAL "DEBIAN" OR entry MATCHES "^DEBIAN/")
      continue()
    endif()
    if(IS_SYMLINK "${tree}/${entry}")
      file(READ_SYMLINK "${tree}/${entry}" target)
      string(LENGTH "${target}" bytes)
    elseif(IS_DIRECTORY "${tree}/${entry}")
      math(EXPR size "${size} + 1")
      continue()
    else()
      file(SIZE "${tree}/${entry}" bytes)
    endif()
    math(EXPR size "${size} + (${bytes} + 1023) / 1024")
  endforeach()
  set(${out} ${size} PARENT_SCOPE)
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${deb}" NAME)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/finish/${name}")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}/finish")
  execute_process(COMMAND "${OTPAD_DPKG_DEB}" --raw-extract "${deb}" "${tree}"
    ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    finish_failed("dpkg-deb --raw-extract ${name} failed: ${error}")
  endif()

  set(control_file "${tree}/DEBIAN/control")
  file(READ "${control_file}" control)
  if(NOT control MATCHES "(^|\n)Installed-Size: [0-9]+\n")
    finish_failed("${name}: no Installed-Size in the control file CPack wrote")
  endif()
  installed_size("${tree}" size)
  string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n" "\\1Installed-Size: ${size}\n"
    control "${control}")
  file(WRITE "${control_file}" "${control}")
  file(CHMOD "${control_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  # The files come out of CPack's package with its date already; the control file just written
  # and the directories dpkg-deb made do not, and dpkg-deb only clamps later dates to
  # SOURCE_DATE_EPOCH, which may itself lie ahead (a release date).
  execute_process(COMMAND "${OTPAD_FIND}" "${tree}" -exec "${OTPAD_TOUCH}" --no-dereference
    --date=@${epoch} {} +
    ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    finish_failed("dating the files of ${name} failed: ${error}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
      "${OTPAD_DPKG_DEB}" --root-owner-group -Zgzip --build "${tree}" "${deb}"
    OUTPUT_VARIABLE built ERROR_VARIABLE built RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    finish_failed("dpkg-deb --build ${name} failed: ${built}")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
