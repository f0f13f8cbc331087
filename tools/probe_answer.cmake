# SPDX-License-Identifier: Apache-2.0
# The library's answer in the probe's words, without libavformat: the call
# with its log capture, the verdict, refusal reasons and the names they use.
# svcp-probe and the Python module (python/) both link it, so a verdict reads
# the same from either.
include_guard(GLOBAL)
set(probe_dir ${CMAKE_CURRENT_LIST_DIR}/probe)
add_library(svcp_probe_answer STATIC
  ${probe_dir}/media/aac_config_reader.cpp
  ${probe_dir}/media/codec_table.cpp
  ${probe_dir}/media/names.cpp
  ${probe_dir}/media/parameter_sets.cpp
  ${probe_dir}/media/picture_format.cpp
  ${probe_dir}/media/picture_headers.cpp
  ${probe_dir}/verdict/dolby_vision.cpp
  ${probe_dir}/verdict/library_answer.cpp
  ${probe_dir}/verdict/log_capture.cpp
  ${probe_dir}/verdict/nothing_usable.cpp
  ${probe_dir}/verdict/refusal_reason.cpp
  ${probe_dir}/verdict/verdict.cpp)
target_include_directories(svcp_probe_answer PUBLIC ${probe_dir})
# The reader first, so that its copy of the common media library reader is
# the one the probe's own readings link, not libscmn.
target_link_libraries(svcp_probe_answer PUBLIC svcp_bitstream_reader svcp)
