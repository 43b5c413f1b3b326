# SPDX-License-Identifier: MIT
#
# Removes every file that install_manifest.txt lists: what the last full `cmake --install` of a
# build tree wrote. The manifest leaves out the DESTDIR, so it is given again, as to install.
# Directories stay: others may share them.
#   [DESTDIR=/some/dir] cmake -DMANIFEST=build/install_manifest.txt -P uninstall.cmake

if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from this build tree")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(file IN LISTS files)
  set(file "$ENV{DESTDIR}${file}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "could not remove ${file}")
    endif()
  else()
    message(STATUS "Already gone: ${file}")
  endif()
endforeach()
