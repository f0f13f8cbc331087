# SPDX-License-Identifier: Apache-2.0
# Every source, script and build file of the tree names its license in its
# first lines.  Media samples, test data, fuzz corpora and documents are not
# sources; build folders inside the tree (build*/, any other with a
# CMakeCache.txt) are not the tree.
#   -DROOT=<source tree>
set(license "SPDX-License-Identifier: Apache-2.0")
set(source_names "\\.(c|cc|cpp|h|hpp|cmake|in|py|sh|js|css)$|^CMakeLists\\.txt$|^Makefile$")
set(not_sources "^(samples|tests/data|fuzz/corpus|docs)/")

file(GLOB top RELATIVE "${ROOT}" "${ROOT}/*")
set(files "")
foreach(entry IN LISTS top)
  # Build folders: build/ and its kind, and any other that holds a cache (-B b).
  if(entry MATCHES "^(\\.git|build.*)$" OR EXISTS "${ROOT}/${entry}/CMakeCache.txt" OR entry MATCHES "${not_sources}")
    continue()
  endif()
  if(IS_DIRECTORY "${ROOT}/${entry}")
    file(GLOB_RECURSE found RELATIVE "${ROOT}" LIST_DIRECTORIES false "${ROOT}/${entry}/*")
    list(APPEND files ${found})
  else()
    list(APPEND files "${entry}")
  endif()
endforeach()

set(checked 0)
set(missing "")
foreach(f IN LISTS files)
  if(f MATCHES "${not_sources}" OR IS_SYMLINK "${ROOT}/${f}")
    continue()
  endif()
  get_filename_component(name "${f}" NAME)
  if(NOT name MATCHES "${source_names}")
    # A script without an extension: it starts with #!.
    file(READ "${ROOT}/${f}" head LIMIT 2)
    if(NOT head STREQUAL "#!")
      continue()
    endif()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS "${ROOT}/${f}" lines LIMIT_COUNT 3)
  string(FIND "${lines}" "${license}" at)
  if(at EQUAL -1)
    list(APPEND missing "${f}")
  endif()
endforeach()
if(checked LESS 100)
  message(FATAL_ERROR "only ${checked} sources found under ${ROOT}: not the tree")
endif()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "no '${license}' in the first lines of:\n  ${missing}")
endif()
message(STATUS "${checked} sources, each with its license line")
