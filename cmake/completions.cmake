# SPDX-License-Identifier: MIT
#
# otpad_install_completions(PROGRAM COMPONENT): installs the shell completions of PROGRAM from
# completions/ as part of COMPONENT: PROGRAM.bash as bash-completion's PROGRAM, _PROGRAM for zsh
# and PROGRAM.fish in fish's vendor_completions.d, each where the shell looks for the completions
# of a package.

# zsh on Debian reads the completions of packages from vendor-completions and local ones from
# site-functions under /usr/local. The prefix is only known at install time (cpack installs with
# /usr), so the directory is chosen then, unless it is set here (relative: under the prefix);
# other systems' zsh may look elsewhere (its $fpath). fish reads vendor_completions.d under
# every directory of XDG_DATA_DIRS, /usr/local/share and /usr/share by default.
set(OTPAD_ZSH_COMPLETION_DIR "" CACHE STRING
  "Where the zsh completion goes; empty: share/zsh/vendor-completions for the prefix /usr, share/zsh/site-functions otherwise")

function(otpad_install_completions program component)
  set(dir ${PROJECT_SOURCE_DIR}/completions)
  install(FILES ${dir}/${program}.bash RENAME ${program}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT ${component})
  if(OTPAD_ZSH_COMPLETION_DIR)
    install(FILES ${dir}/_${program} DESTINATION ${OTPAD_ZSH_COMPLETION_DIR}
      COMPONENT ${component})
  else()
    install(CODE "
      if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(otpad_zsh_dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions\")
      else()
        set(otpad_zsh_dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/site-functions\")
      endif()
      file(INSTALL DESTINATION \"\${otpad_zsh_dir}\" TYPE FILE FILES \"${dir}/_${program}\")
    " COMPONENT ${component})
  endif()
  install(FILES ${dir}/${program}.fish
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d COMPONENT ${component})
endfunction()
