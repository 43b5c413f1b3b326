# SPDX-License-Identifier: MIT
#
# Writes Debian's machine-readable copyright file (DEP-5) from LICENSE, so that the licence text
# has one copy in the tree.
#   cmake -DLICENSE=LICENSE -DOUTPUT=copyright -P debian_copyright.cmake
#
# LICENSE is the MIT licence: a title line, a blank line, the copyright line, a blank line and
# the permission text, which DEP-5 calls Expat.

file(READ "${LICENSE}" content)
if(NOT content MATCHES "^[^\n]+\n\nCopyright \\(c\\) ([^\n]+)\n\n")
  message(FATAL_ERROR "${LICENSE}: no title line, blank line and 'Copyright (c) ...' line")
endif()
set(holder "${CMAKE_MATCH_1}")
string(LENGTH "${CMAKE_MATCH_0}" head)
string(SUBSTRING "${content}" ${head} -1 text)
string(STRIP "${text}" text)

# In a field's continuation lines every line starts with a space, and an empty one is " .".
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
set(body " ${text}\n")

file(WRITE "${OUTPUT}.new"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: otpad

Files: *
Copyright: ${holder}
License: Expat

License: Expat
${body}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
