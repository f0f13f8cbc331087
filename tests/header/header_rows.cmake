# SPDX-License-Identifier: Apache-2.0
# Lists what svcp.h lays out, read from the header itself so that a record,
# member or constant added later is compared and pinned too: each record,
# each of its members with its declared type, each enumerator and each
# string constant, one macro call a line.  The header's views compare these
# rows across languages; the ABI layout test pins them per architecture.
#   -DHEADER=<svcp.h> -DOUTPUT=<rows to include>
file(STRINGS "${HEADER}" lines)
set(rows "")
set(record "")
set(records 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^struct ([A-Za-z_][A-Za-z0-9_]*) {")
    set(record "${CMAKE_MATCH_1}")
    string(APPEND rows "SVCP_RECORD(${record})\n")
    math(EXPR records "${records} + 1")
  elseif(record AND line MATCHES "^};")
    set(record "")
  elseif(record AND line MATCHES "^ +([^/;]*[ *])([A-Za-z_][A-Za-z0-9_]*)((\\[[^;]*\\])*);")
    # The type as declared, array bounds included: "uint8_t[6][16]".
    set(member "${CMAKE_MATCH_2}")
    set(bounds "${CMAKE_MATCH_3}")
    string(STRIP "${CMAKE_MATCH_1}" type)
    string(REGEX REPLACE " +\\*" "*" type "${type}")
    string(APPEND rows "SVCP_MEMBER(${record}, ${member}, \"${type}${bounds}\")\n")
  elseif(line MATCHES "^#define (SVCP_[A-Z0-9_]+) \"")
    string(APPEND rows "SVCP_TEXT(${CMAKE_MATCH_1})\n")
  elseif(NOT line MATCHES "^#" AND line MATCHES "(SVCP_[A-Z0-9_]+) = ")
    string(APPEND rows "SVCP_CONSTANT(${CMAKE_MATCH_1})\n")
  endif()
endforeach()
if(records LESS 11 OR record)
  message(FATAL_ERROR "${HEADER}: ${records} records read, the last one unclosed: '${record}'")
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${rows}")
