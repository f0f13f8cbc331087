# SPDX-License-Identifier: Apache-2.0
# A distribution's build of the tree: a debian/ folder as a maintainer writes
# it (debhelper-compat 13, dh with the cmake build system, so a None build
# with dpkg-buildflags' flags; libsvcp1, libsvcp-dev and svcp-probe; the
# platform's liblog of android-liblog-dev), written beside a copy of the
# sources in the test's folder, built with dpkg-buildpackage and read by
# lintian, which must report no error and no warning.  The installed run
# paths must reach the system's liblog from where the packages put the
# library and the probe, and name no system folder.
#   -DSOURCE_DIR= -DWORK_DIR= -DVERSION= -DJOBS= -DLINTIAN= -DCHECK=ON|OFF (run the suite in dh_auto_test)
cmake_minimum_required(VERSION 3.25)
set(src "${WORK_DIR}/svcp-${VERSION}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${src}")
include("${CMAKE_CURRENT_LIST_DIR}/copy_tree.cmake")
copy_source_tree("${SOURCE_DIR}" "${src}" EXCLUDE "^debian$")

set(debian "${src}/debian")
set(maintainer "svcp maintainers <maintainers@svcp.invalid>")
file(WRITE "${debian}/source/format" "3.0 (quilt)\n")
# A package with a history: its first upload (which closed its ITP) is not
# this one.
file(WRITE "${debian}/changelog" "svcp (${VERSION}-1) unstable; urgency=medium

  * New upstream release.

 -- ${maintainer}  Sun, 03 Jan 2027 12:00:00 +0000

svcp (0.9.0-1) unstable; urgency=medium

  * First upload.

 -- ${maintainer}  Fri, 01 Jan 2027 12:00:00 +0000
")
file(WRITE "${debian}/control" "Source: svcp
Section: libs
Priority: optional
Maintainer: ${maintainer}
Build-Depends: debhelper-compat (= 13), cmake, pkgconf, android-liblog-dev, libavformat-dev, libavcodec-dev,
 libavutil-dev, libseccomp-dev, libgtest-dev <!nocheck>
Standards-Version: 4.6.2
Homepage: https://svcp.invalid/
Rules-Requires-Root: no

Package: libsvcp1
Architecture: any
Multi-Arch: same
Depends: \${shlibs:Depends}, \${misc:Depends}
Description: stream configuration check of the device's decoders
 The shared library that tells whether the device's video and audio
 decoders play a track, from its codec configuration bytes and FourCC,
 with its private common media library.

Package: libsvcp-dev
Section: libdevel
Architecture: any
Multi-Arch: same
Depends: libsvcp1 (= \${binary:Version}), \${misc:Depends}
Description: stream configuration check of the device's decoders - development files
 The header, the CMake package and the pkg-config file of libsvcp.

Package: svcp-probe
Section: video
Architecture: any
Depends: \${shlibs:Depends}, \${misc:Depends}
Description: stream configuration check of the device's decoders - media file audit
 svcp-probe asks libsvcp about the tracks of media files and folders and
 prints a verdict per stream, with the re-encode that makes it playable.
")
file(WRITE "${debian}/copyright" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: svcp
Source: https://svcp.invalid/

Files: *
Copyright: 2026 The svcp authors
License: Apache-2.0

License: Apache-2.0
 Licensed under the Apache License, Version 2.0 (the \"License\"); you may
 not use this file except in compliance with the License.
 .
 On Debian systems, the full text of the Apache License, Version 2.0 can be
 found in the file `/usr/share/common-licenses/Apache-2.0'.
")
# The common media library is libsvcp's own, in its private folder: no
# shlibs or symbols of it for other packages.
file(WRITE "${debian}/rules" "#!/usr/bin/make -f
export DEB_BUILD_MAINT_OPTIONS = hardening=+all
include /usr/share/dpkg/architecture.mk

%:
\tdh $@ --buildsystem=cmake

override_dh_auto_configure:
\tdh_auto_configure -- -DSVCP_LIBLOG=PLATFORM -DSVCP_BUILD_TOOLS=ON -DSVCP_BUILD_PYTHON=OFF

override_dh_makeshlibs:
\tdh_makeshlibs -X/usr/lib/$(DEB_HOST_MULTIARCH)/svcp
")
file(CHMOD "${debian}/rules" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                         WORLD_READ WORLD_EXECUTE)
file(WRITE "${debian}/libsvcp1.install" "usr/lib/*/libsvcp.so.*\nusr/lib/*/svcp/libscmn.so.*\n")
file(WRITE "${debian}/libsvcp-dev.install"
     "usr/include/svcp.h\nusr/include/svcp_version.h\nusr/lib/*/libsvcp.so\nusr/lib/*/cmake/svcp\nusr/lib/*/pkgconfig/svcp.pc\n")
file(WRITE "${debian}/svcp-probe.install"
     "usr/bin/svcp-probe\nusr/lib/*/svcp-probe/svcp-probe-media.so\nusr/share/man/man1/svcp-probe.1\n"
     "usr/share/bash-completion/completions/svcp-probe\n")

set(options "parallel=${JOBS}")
if(NOT CHECK)
  string(APPEND options " nocheck")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_OPTIONS=${options}"
                        dpkg-buildpackage -us -uc -b
                WORKING_DIRECTORY "${src}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-buildpackage failed (${rc}):\n${out}\n${err}")
endif()
string(REGEX MATCHALL "dpkg-shlibdeps: warning: [^\n]*" shlibdeps_warnings "${out}\n${err}")
if(shlibdeps_warnings)
  list(JOIN shlibdeps_warnings "\n  " shlibdeps_warnings)
  message(FATAL_ERROR "dpkg-shlibdeps warns:\n  ${shlibdeps_warnings}")
endif()
file(GLOB changes "${WORK_DIR}/svcp_${VERSION}-1_*.changes")
file(GLOB packages "${WORK_DIR}/*.deb")
list(LENGTH packages count)
if(NOT changes OR count LESS 3)
  message(FATAL_ERROR "dpkg-buildpackage made '${changes}' and ${count} packages: ${packages}")
endif()

execute_process(COMMAND "${LINTIAN}" --tag-display-limit 0 --fail-on error,warning ${changes}
                RESULT_VARIABLE rc OUTPUT_VARIABLE tags ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian (exit ${rc}) on ${changes}:\n${tags}\n${err}")
endif()

# Where the packages put them, the library and the probe find the system's
# liblog through their run paths, which are relative to them ($ORIGIN).
set(root "${WORK_DIR}/root")
foreach(deb IN LISTS packages)
  execute_process(COMMAND dpkg-deb -x "${deb}" "${root}" RESULT_VARIABLE rc)
endforeach()
file(GLOB_RECURSE elves RELATIVE "${root}" "${root}/usr/lib/*/libsvcp.so.1" "${root}/usr/bin/svcp-probe"
     "${root}/usr/lib/*/svcp-probe/svcp-probe-media.so")
list(LENGTH elves count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "the packages hold '${elves}', not libsvcp.so.1, svcp-probe and its media module")
endif()
foreach(elf IN LISTS elves)
  execute_process(COMMAND readelf -dW "${root}/${elf}" OUTPUT_VARIABLE dynamic)
  if(NOT dynamic MATCHES "\\(RUNPATH\\)[^[]*\\[([^\n]*)\\]")
    message(FATAL_ERROR "/${elf}: no run path:\n${dynamic}")
  endif()
  string(REPLACE ":" ";" runpath "${CMAKE_MATCH_1}")
  get_filename_component(origin "/${elf}" DIRECTORY)
  set(found "")
  foreach(entry IN LISTS runpath)
    if(NOT entry MATCHES "^\\$ORIGIN")
      message(FATAL_ERROR "/${elf}: run path ${entry} names a folder, not one relative to the file")
    endif()
    string(REPLACE "$ORIGIN" "${origin}" dir "${entry}")
    get_filename_component(dir "${dir}" ABSOLUTE)
    if(EXISTS "${dir}/liblog.so.0")
      set(found "${dir}")
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "/${elf}: run path '${runpath}' reaches no liblog.so.0 of the system")
  endif()
endforeach()
list(LENGTH packages count)
message(STATUS "dpkg-buildpackage: ${count} packages, lintian without error or warning:\n${tags}")
