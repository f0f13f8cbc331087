# SPDX-License-Identifier: Apache-2.0
# docs/api.md keeps in step with the exported interface: every function and
# table in exported_symbols.txt has a section headed by its name (qualified
# with android:: where it lives there), and every such heading names an
# exported symbol.
#   -DEXPECTED=<exported_symbols.txt> -DDOC=<docs/api.md>
file(STRINGS "${EXPECTED}" symbols REGEX "^[^#]")
file(STRINGS "${DOC}" headings REGEX "^#+ `[^`]+`$")

set(documented "")
foreach(heading IN LISTS headings)
  string(REGEX REPLACE "^#+ `([^`]+)`$" "\\1" name "${heading}")
  list(APPEND documented "${name}")
endforeach()

# The name a reader looks for: a mangled symbol's identifier (its length
# prefix tells where it ends), android:: in front where the symbol is in that
# namespace.
set(wanted "")
foreach(symbol IN LISTS symbols)
  if(symbol MATCHES "^_Z(N7android)?([0-9]+)(.*)$")
    string(SUBSTRING "${CMAKE_MATCH_3}" 0 ${CMAKE_MATCH_2} name)
    if(CMAKE_MATCH_1)
      set(name "android::${name}")
    endif()
  else()
    set(name "${symbol}")
  endif()
  list(APPEND wanted "${name}")
endforeach()

set(undocumented ${wanted})
list(REMOVE_ITEM undocumented ${documented})
set(stale ${documented})
list(REMOVE_ITEM stale ${wanted})
if(undocumented OR stale)
  message(FATAL_ERROR "${DOC} and ${EXPECTED} differ\n"
                      "  exported, no section: ${undocumented}\n"
                      "  section, not exported: ${stale}")
endif()
list(LENGTH wanted n)
message(STATUS "${DOC}: all ${n} exported symbols described")
