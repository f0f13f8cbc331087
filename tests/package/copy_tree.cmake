# SPDX-License-Identifier: Apache-2.0
# copy_source_tree(SOURCE DEST [EXCLUDE regex]): the tree's top entries into
# DEST, leaving out git, scratch and build folders (build*/, any folder with
# a CMake cache) and the entries EXCLUDE matches, for a test that builds a
# copy of the tree.
function(copy_source_tree source dest)
  cmake_parse_arguments(C "" "EXCLUDE" "" ${ARGN})
  set(skip "^(\\.git|\\.tmp|build.*)$")
  file(GLOB top RELATIVE "${source}" "${source}/*")
  foreach(entry IN LISTS top)
    if(entry MATCHES "${skip}" OR EXISTS "${source}/${entry}/CMakeCache.txt")
      continue()
    endif()
    if(C_EXCLUDE AND entry MATCHES "${C_EXCLUDE}")
      continue()
    endif()
    file(COPY "${source}/${entry}" DESTINATION "${dest}")
  endforeach()
endfunction()
