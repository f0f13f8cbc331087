# SPDX-License-Identifier: Apache-2.0
# Installs the built tree as a packager does, into a DESTDIR stage under the
# configured prefix and folders, checks what lies where (per component) and
# what the installed files refer to, then builds examples/ against that stage
# alone, with CMake and with its pkg-config Makefile, in C++ and in C, and
# runs them.
#   -DBUILD_DIR=<svcp build> -DWORK_DIR=<scratch> -DEXAMPLES_DIR=<examples/> -DCXX=<compiler> -DCC=<C compiler>
#   -DPREFIX=<CMAKE_INSTALL_PREFIX> -DLIBDIR= -DINCLUDEDIR= -DBINDIR= -DMANDIR= -DDATADIR= (as configured)
#   -DSHARED=ON|OFF -DEXPECT_PROBE=ON|OFF -DSTANDINS=ON|OFF -DLIBLOG=PLATFORM|STANDIN
#   -DEXPECT_PYTHON=ON|OFF -DPYTHON=<its interpreter> -DPYTHONDIR=<the module's folder, under the prefix>
#   -DPLATFORM_DIR=<the stand-ins' build folder, the platform's libraries when they are not installed>
#   -DPLATFORM_LOG_DIR=<the platform's liblog folder, with LIBLOG=PLATFORM>
#   -DVERSION=<the project's version> -DSOURCE_DIR=<svcp sources>  -DIMPLICIT_DIRS=<the loader's own folders, joined with |>
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" IMPLICIT_DIRS "${IMPLICIT_DIRS}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(stage "${WORK_DIR}/stage")

function(run)
  cmake_parse_arguments(R "" "STDOUT;STDERR;WORKING_DIRECTORY" "COMMAND" ${ARGN})
  if(NOT R_WORKING_DIRECTORY)
    set(R_WORKING_DIRECTORY "${WORK_DIR}")
  endif()
  execute_process(COMMAND ${R_COMMAND} WORKING_DIRECTORY "${R_WORKING_DIRECTORY}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${R_COMMAND}\n${out}\n${err}")
  endif()
  if(R_STDOUT)
    set(${R_STDOUT} "${out}" PARENT_SCOPE)
  endif()
  if(R_STDERR)
    set(${R_STDERR} "${err}" PARENT_SCOPE)
  endif()
endfunction()

# The configured folders, absolute (GNUInstallDirs' rule: relative to the prefix).
foreach(dir LIBDIR INCLUDEDIR BINDIR MANDIR DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    set(full_${dir} "${${dir}}")
  else()
    set(full_${dir} "${PREFIX}/${${dir}}")
  endif()
endforeach()

# install_to(<component or ALL> <stage> <variable>): installs, and lists the
# files installed as the stage holds them ("/usr/lib/...").
function(install_to component into files)
  set(args "")
  if(NOT component STREQUAL "ALL")
    set(args --component ${component})
  endif()
  set(ENV{DESTDIR} "${into}")
  run(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" ${args})
  unset(ENV{DESTDIR})
  file(GLOB_RECURSE found RELATIVE "${into}" LIST_DIRECTORIES false "${into}/*")
  list(TRANSFORM found PREPEND "/")
  set(${files} "${found}" PARENT_SCOPE)
endfunction()
install_to(ALL "${stage}" installed)
foreach(f IN LISTS installed)
  if(NOT f MATCHES "svcp")
    message(FATAL_ERROR "installed under a generic name: ${f}")
  endif()
  string(FIND "${f}" "${PREFIX}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "installed outside the prefix ${PREFIX}: ${f}")
  endif()
endforeach()

# Each file in its component, and the components together are the whole.
set(component_of_runtime "^${full_LIBDIR}/(libsvcp\\.so\\.[0-9.]+|svcp/lib[a-z]+\\.so(\\.[0-9.]+)?)$")
set(component_of_development
    "^(${full_INCLUDEDIR}/svcp(_version)?\\.h|${full_LIBDIR}/(libsvcp\\.so|libsvcp\\.a|svcp/lib[a-z]+\\.a|cmake/svcp/.*|pkgconfig/svcp\\.pc))$")
set(component_of_tool "^(${full_BINDIR}/svcp-probe|${full_LIBDIR}/svcp-probe/svcp-probe-media\\.so|${full_MANDIR}/man1/svcp-probe\\.1|${full_DATADIR}/bash-completion/completions/svcp-probe)$")
set(component_of_python "^${PREFIX}/${PYTHONDIR}/svcp/(__init__\\.py|dask\\.py|svcp-probe\\.schema\\.json|_svcp\\..+\\.so)$")
set(components runtime development tool)
if(EXPECT_PYTHON)
  list(APPEND components python)
endif()
set(in_components "")
foreach(component IN LISTS components)
  install_to(${component} "${WORK_DIR}/${component}" files)
  foreach(f IN LISTS files)
    if(NOT f MATCHES "${component_of_${component}}")
      message(FATAL_ERROR "component ${component} holds ${f}")
    endif()
  endforeach()
  list(APPEND in_components ${files})
endforeach()
list(SORT in_components)
list(SORT installed)
if(NOT in_components STREQUAL installed)
  message(FATAL_ERROR "the components hold\n  ${in_components}\nthe whole install\n  ${installed}")
endif()

set(expected "${full_INCLUDEDIR}/svcp.h" "${full_INCLUDEDIR}/svcp_version.h" "${full_LIBDIR}/cmake/svcp/svcpConfig.cmake"
             "${full_LIBDIR}/pkgconfig/svcp.pc")
set(absent "${full_LIBDIR}/liblog.so" "${full_LIBDIR}/libscmn.so" "${full_INCLUDEDIR}/android/log.h"
           "${full_INCLUDEDIR}/scmn.h" "${full_INCLUDEDIR}/svcp")
if(SHARED)
  list(APPEND expected "${full_LIBDIR}/libsvcp.so" "${full_LIBDIR}/libsvcp.so.1")
  # libscmn's SONAME is versioned; no development link beside it.
  set(standin_suffix .so)
  set(scmn_suffix .so.1)
  list(APPEND absent "${full_LIBDIR}/svcp/libscmn.so")
else()
  list(APPEND expected "${full_LIBDIR}/libsvcp.a")
  list(APPEND absent "${full_LIBDIR}/libsvcp.so")
  set(standin_suffix .a)
  set(scmn_suffix .a)
endif()
if(EXPECT_PROBE)
  list(APPEND expected "${full_BINDIR}/svcp-probe" "${full_LIBDIR}/svcp-probe/svcp-probe-media.so" "${full_MANDIR}/man1/svcp-probe.1"
                       "${full_DATADIR}/bash-completion/completions/svcp-probe")
endif()
if(EXPECT_PYTHON)
  list(APPEND expected "${PREFIX}/${PYTHONDIR}/svcp/__init__.py" "${PREFIX}/${PYTHONDIR}/svcp/dask.py")
endif()
if(STANDINS)
  list(APPEND expected "${full_LIBDIR}/svcp/libscmn${scmn_suffix}")
  if(LIBLOG STREQUAL "STANDIN")
    list(APPEND expected "${full_LIBDIR}/svcp/liblog${standin_suffix}")
  else()
    list(APPEND absent "${full_LIBDIR}/svcp/liblog${standin_suffix}")
  endif()
else()
  list(APPEND absent "${full_LIBDIR}/svcp")
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS "${stage}${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(f IN LISTS absent)
  if(EXISTS "${stage}${f}")
    message(FATAL_ERROR "installed, but should not be: ${f}")
  endif()
endforeach()

# svcp.pc: the prefix as the install gave it, absolute, and where to read more.
file(STRINGS "${stage}${full_LIBDIR}/pkgconfig/svcp.pc" pc)
if(NOT "prefix=${PREFIX}" IN_LIST pc OR NOT pc MATCHES ";URL: https?://")
  message(FATAL_ERROR "svcp.pc lacks prefix=${PREFIX} or URL:\n${pc}")
endif()
# ... and the prefix of another install (cmake --install --prefix).
run(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component development --prefix "${WORK_DIR}/elsewhere")
file(GLOB_RECURSE moved_pc "${WORK_DIR}/elsewhere/*/svcp.pc")
file(STRINGS "${moved_pc}" pc)
if(NOT "prefix=${WORK_DIR}/elsewhere" IN_LIST pc)
  message(FATAL_ERROR "svcp.pc of --prefix ${WORK_DIR}/elsewhere:\n${pc}")
endif()

# No installed file names the folders it was built in, and no run path
# points at them or at a folder the loader searches anyway.
set(build_patterns "")
foreach(dir "${SOURCE_DIR}" "${BUILD_DIR}")
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" pattern "${dir}")
  list(APPEND build_patterns "${pattern}")
endforeach()
list(JOIN build_patterns "|" build_pattern)
foreach(f IN LISTS installed)
  file(STRINGS "${stage}${f}" hits REGEX "${build_pattern}" LIMIT_COUNT 1)
  if(hits)
    message(FATAL_ERROR "${f} names the folders it was built from: ${hits}")
  endif()
  if(f MATCHES "\\.so\\.[0-9.]+$|/svcp/lib[a-z]+\\.so$|/svcp/_svcp\\..+\\.so$|/svcp-probe-media\\.so$"
     OR f STREQUAL "${full_BINDIR}/svcp-probe")
    run(COMMAND readelf -dW "${stage}${f}" STDOUT dynamic)
    if(dynamic MATCHES "\\(RPATH\\)")
      message(FATAL_ERROR "${f} has a DT_RPATH, which LD_LIBRARY_PATH cannot override")
    endif()
    if(dynamic MATCHES "\\(RUNPATH\\)[^[]*\\[([^\n]*)\\]")
      string(REPLACE ":" ";" runpath "${CMAKE_MATCH_1}")
      get_filename_component(origin "${f}" DIRECTORY)
      foreach(entry IN LISTS runpath)
        string(REPLACE "$ORIGIN" "${origin}" resolved "${entry}")
        get_filename_component(resolved "${resolved}" ABSOLUTE)
        if(resolved IN_LIST IMPLICIT_DIRS)
          message(FATAL_ERROR "${f}: run path ${entry} is ${resolved}, searched anyway")
        endif()
        if(NOT entry MATCHES "^\\$ORIGIN" AND NOT EXISTS "${entry}")
          message(FATAL_ERROR "${f}: run path ${entry} is of the build machine")
        endif()
      endforeach()
    endif()
  endif()
endforeach()

# The platform's liblog lies where the system has it, which the stage
# stands for: a run path relative to the library ($ORIGIN/android) finds it
# there.
if(PLATFORM_LOG_DIR AND NOT EXISTS "${stage}${PLATFORM_LOG_DIR}")
  get_filename_component(parent "${stage}${PLATFORM_LOG_DIR}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${PLATFORM_LOG_DIR}" "${stage}${PLATFORM_LOG_DIR}" SYMBOLIC)
endif()

# Without the stand-ins, the platform's own libraries come from the loader's
# path, here the build's stand-ins in their place.
set(library_path "${stage}${full_LIBDIR}")
if(NOT STANDINS)
  string(APPEND library_path ":${PLATFORM_DIR}")
endif()
set(ENV{LD_LIBRARY_PATH} "${library_path}")
if(EXPECT_PROBE)
  run(COMMAND "${stage}${full_BINDIR}/svcp-probe" --version STDOUT version)
  # The library it runs: the installed libsvcp.so, or libsvcp.a linked into it.
  if(SHARED)
    set(library "${stage}${full_LIBDIR}/libsvcp.so.")
  else()
    set(library "${stage}${full_BINDIR}/svcp-probe)")
  endif()
  string(FIND "${version}" "\nlibsvcp ${VERSION} (${library}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed probe does not use the installed library:\n${version}")
  endif()
  # Its media module, found beside it in the install, in the probe and in a worker.
  if(NOT version MATCHES "\nlibavformat [0-9]+\\.[0-9]+\\.[0-9]+ " OR NOT version MATCHES "\nisolation: worker processes")
    message(FATAL_ERROR "the installed probe does not load its media module:\n${version}")
  endif()
endif()

# The installed module loads the installed library, and its answer holds
# the refusal's log line.
if(EXPECT_PYTHON)
  set(ENV{PYTHONPATH} "${stage}${PREFIX}/${PYTHONDIR}")
  # (No ';' in the script: it would split the command.)
  run(COMMAND "${PYTHON}" -c "import svcp\nprint(svcp.check_video('avc1', open('${SOURCE_DIR}/samples/raw/h264_high422_1280x720.avc1', 'rb').read())['log'])"
      STDOUT answer)
  unset(ENV{PYTHONPATH})
  if(NOT answer MATCHES "H264: not supported profile=122")
    message(FATAL_ERROR "the installed module svcp answered ${answer}")
  endif()
endif()

# What the examples must print, and the refusal line as liblog writes it:
# "P/TAG: text" (the stand-in) or "TAG P date time pid tid text" (the platform's).
set(expected_stdout
  "H.264 High: result 0 (playable), 1920x1080, profile 100, level 40, sar 1:1, interlaced 0\n"
  "H.264 High 4:2:2: result -108 (refused, see the log), 1280x720, profile 122, level 31, sar 1:1, interlaced 0\n"
  "AAC: result 0, audio object type 2, 48000 Hz, channels 2\n"
  "H.264 largest picture: result 0, 4096x2160\n")
string(CONCAT expected_stdout ${expected_stdout})
set(refusal "(I/MM_SPEC_CHK: |MM_SPEC_CHK I [^\n]* )H264: not supported profile=122\n")
function(check_example what exe)
  run(COMMAND "${exe}" STDOUT out STDERR err)
  if(NOT out STREQUAL expected_stdout)
    message(FATAL_ERROR "${what}: printed\n${out}\ninstead of\n${expected_stdout}")
  endif()
  if(NOT err MATCHES "${refusal}")
    message(FATAL_ERROR "${what}: no refusal line in its log output:\n${err}")
  endif()
  run(COMMAND readelf -dW "${exe}" STDOUT dynamic)
  if(SHARED AND NOT dynamic MATCHES "NEEDED[^\n]*libsvcp\\.so\\.1")
    message(FATAL_ERROR "${what}: not linked to libsvcp.so.1")
  elseif(NOT SHARED AND (dynamic MATCHES "libsvcp|libscmn" OR (LIBLOG STREQUAL "STANDIN" AND dynamic MATCHES "liblog")))
    message(FATAL_ERROR "${what}: libsvcp.a linked, yet it needs a shared svcp library:\n${dynamic}")
  endif()
  message(STATUS "${what}:\n${out}${err}")
endfunction()

# find_package looks in lib/ and the multiarch folder of a prefix; another
# library folder (lib64 on Debian) is named to it.
if(LIBDIR MATCHES "^lib(/[^/]+-linux-[^/]+)?$")
  set(find_svcp "-DCMAKE_PREFIX_PATH=${stage}${PREFIX}")
else()
  set(find_svcp "-Dsvcp_DIR=${stage}${full_LIBDIR}/cmake/svcp")
endif()
run(COMMAND ${CMAKE_COMMAND} -S "${EXAMPLES_DIR}" -B "${WORK_DIR}/cmake" "${find_svcp}"
            "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_C_COMPILER=${CC}" -DCMAKE_BUILD_TYPE=Release)
run(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/cmake")
check_example("examples/ through find_package(svcp)" "${WORK_DIR}/cmake/svcp_example")
check_example("examples/ in C through find_package(svcp)" "${WORK_DIR}/cmake/svcp_example_c")

# pkg-config as against a sysroot: the stage's files under the prefix's
# names, the system folders kept (they are the stage's here).
set(ENV{PKG_CONFIG_PATH} "${stage}${full_LIBDIR}/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${stage}")
set(ENV{PKG_CONFIG_ALLOW_SYSTEM_CFLAGS} 1)
set(ENV{PKG_CONFIG_ALLOW_SYSTEM_LIBS} 1)
set(pkg_config pkg-config)
if(NOT SHARED)
  set(pkg_config "pkg-config --static")
endif()
# A folder of the system that Libs.private names (the platform's liblog)
# belongs in the sysroot too.
file(STRINGS "${stage}${full_LIBDIR}/pkgconfig/svcp.pc" private REGEX "^Libs.private:")
string(REGEX MATCHALL "-L/[^ ]+" system_dirs "${private}")
foreach(dir IN LISTS system_dirs)
  string(SUBSTRING "${dir}" 2 -1 dir)
  if(NOT EXISTS "${stage}${dir}")
    get_filename_component(parent "${stage}${dir}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${dir}" "${stage}${dir}" SYMBOLIC)
  endif()
endforeach()
file(MAKE_DIRECTORY "${WORK_DIR}/make")
run(COMMAND make -f "${EXAMPLES_DIR}/Makefile" "CXX=${CXX}" "CC=${CC}" "PKG_CONFIG=${pkg_config}"
    WORKING_DIRECTORY "${WORK_DIR}/make")
check_example("examples/Makefile through ${pkg_config}" "${WORK_DIR}/make/svcp_example")
check_example("examples/Makefile in C through ${pkg_config}" "${WORK_DIR}/make/svcp_example_c")
