# SPDX-License-Identifier: MIT
# Writes the README as it is installed: beside it the licence is the file `copyright`, in
# Debian's form, not LICENSE, so the link to it says so. The rest is the README as it is.
#
#   cmake -DREADME=README.md -DOUTPUT=README.md -P installed_readme.cmake
file(READ "${README}" text)
set(link "[LICENSE](LICENSE)")
string(FIND "${text}" "${link}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} has no link ${link} to point at the installed copyright")
endif()
string(REPLACE "${link}" "[copyright](copyright)" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
