# SPDX-License-Identifier: Apache-2.0
# Lists what svcp.h lays out, read from the header itself so that a record,
# member or constant added later is compared too: each record, each of its
# members and each enumerator, one macro call a line.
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
  elseif(record AND line MATCHES "^ +[^/;]*[ *]([A-Za-z_][A-Za-z0-9_]*)(\\[[^;]*\\])*;")
    string(APPEND rows "SVCP_MEMBER(${record}, ${CMAKE_MATCH_1})\n")
  elseif(NOT line MATCHES "^#" AND line MATCHES "(SVCP_[A-Z0-9_]+) = ")
    string(APPEND rows "SVCP_CONSTANT(${CMAKE_MATCH_1})\n")
  endif()
endforeach()
if(records LESS 11 OR record)
  message(FATAL_ERROR "${HEADER}: ${records} records read, the last one unclosed: '${record}'")
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${rows}")
