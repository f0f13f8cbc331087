# SPDX-License-Identifier: Apache-2.0
# Includes between the library's folders run one way: the front end names the
# checkers and the capability rules, and nothing names the front end, so a
# checker or a rule knows nothing of dispatch.  Each folder may include from
# itself and the folders listed for it, and from no other folder of the
# library.
# With -DSET=probe, the same holds for svcp-probe's stages under
# tools/probe/: the audit's driver at the top, libavformat's side at the foot.
cmake_policy(VERSION 3.25)
if(SET STREQUAL "probe")
  set(folders media verdict report isolation walk)
  set(may_include_media "")
  set(may_include_verdict media)
  set(may_include_report media verdict)
  set(may_include_isolation media)
  set(may_include_walk media verdict report isolation)
else()
  set(folders common bitstream video audio capability frontend)
  set(may_include_common "")
  set(may_include_bitstream common)
  set(may_include_video common bitstream)
  set(may_include_audio common bitstream)
  set(may_include_capability common)
  set(may_include_frontend common bitstream video audio capability)
endif()

set(seen 0)
set(violations "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "no sources under ${ROOT}/${folder}")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" target "${line}")
      math(EXPR seen "${seen} + 1")
      if(target IN_LIST folders AND NOT target STREQUAL folder AND NOT target IN_LIST may_include_${folder})
        file(RELATIVE_PATH relative ${ROOT} ${source})
        string(STRIP "${line}" line)
        list(APPEND violations "  ${relative}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

# A pattern that matched nothing would pass every tree.
if(seen EQUAL 0)
  message(FATAL_ERROR "no include of one of the folders found under ${ROOT}")
endif()
if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "includes against the layering (see tests/layering/check_layering.cmake):\n${text}")
endif()
message(STATUS "layering: ${seen} includes between the folders, all one way")
