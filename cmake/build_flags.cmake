# SPDX-License-Identifier: MIT
#
# The flags of the two builds that ship: the package preset builds as Debian builds programs
# (OTPAD_DEB_BUILDFLAGS), the release preset is static and hardened by our own choice
# (OTPAD_HARDEN, OTPAD_STATIC). A plain configure uses neither, so that a distribution's own
# flags are the only ones.

# dpkg-buildflags is asked rather than its answer copied into the preset: the answer depends on
# the dpkg version, the architecture, the build path (-ffile-prefix-map) and the packager's
# DEB_BUILD_OPTIONS and DEB_*_APPEND, and a copy would silently fall behind all of them.
option(OTPAD_DEB_BUILDFLAGS
  "Compile and link with the flags of dpkg-buildflags (hardening=+all unless DEB_BUILD_MAINT_OPTIONS is set)"
  OFF)
if(OTPAD_DEB_BUILDFLAGS)
  find_program(OTPAD_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(otpad_deb_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  else()
    set(otpad_deb_options hardening=+all)
  endif()
  foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
    # From the source directory, so that -ffile-prefix-map maps the sources to ".".
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${otpad_deb_options}
        ${OTPAD_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE otpad_deb_${kind}
      OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  # CMake reads no CPPFLAGS, so the preprocessor's flags go with the compiler's.
  string(APPEND CMAKE_CXX_FLAGS " ${otpad_deb_CPPFLAGS} ${otpad_deb_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${otpad_deb_LDFLAGS}")
  message(STATUS "dpkg-buildflags (${otpad_deb_options}): ${otpad_deb_CPPFLAGS} "
    "${otpad_deb_CXXFLAGS}; ${otpad_deb_LDFLAGS}")
endif()

option(OTPAD_HARDEN
  "Harden otpad: -fstack-protector-strong, _FORTIFY_SOURCE=3 (unless the flags set a level), full RELRO"
  OFF)

# Applies OTPAD_HARDEN to a target that holds the program's code. The benchmarks' yardsticks are
# left alone, so that they stay what the program is measured against.
function(otpad_harden target)
  if(NOT OTPAD_HARDEN)
    return()
  endif()
  target_compile_options(${target} PRIVATE -fstack-protector-strong)
  # A level that the user's flags choose is theirs; otherwise level 3 replaces whatever the
  # compiler predefines. It needs the optimiser, so a Debug build goes without.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}" MATCHES "-[DU] *_FORTIFY_SOURCE")
    target_compile_options(${target} PRIVATE
      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endif()
endfunction()

# .comment names the compiler of every object linked in (the C library's too, in a static
# build): it differs from machine to machine, and nothing reads it. The version that matters is
# in the program's own string.
function(otpad_remove_comment target)
  if(CMAKE_OBJCOPY)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()
