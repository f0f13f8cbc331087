// SPDX-License-Identifier: Apache-2.0
// svcp's side of the measurements: the entry point and each checker on the
// committed encoder configurations, the allocation floor beside them, the
// audio parse and a capability query, and the scan buffers.
#include "cases.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "bit_writer.h"
#include "scan_inputs.h"
#include "svcp.h"

#ifndef SVCP_SOURCE_DIR
#error "SVCP_SOURCE_DIR must name the source tree"
#endif

namespace svcp_bench {

// Gathers the measured calls into one list and screens them. all_cases starts the peers, then
// appends the fixtures, the encoder set, the single-purpose cases and the scans; each Case pairs a
// shared state with a function that runs one call on it. The subjects of one input share one
// immutable buffer and one group name, and that name is the key by which validate later compares
// their answers. validate has to run before anything is timed, because it turns cases with a wrong
// answer into unavailable ones. Files are read relative to SVCP_SOURCE_DIR, and a missing file
// yields the same empty result as an empty one.
Bytes read_file(const std::string& path) {
    std::ifstream f(std::string(SVCP_SOURCE_DIR) + "/" + path, std::ios::binary);
    if (!f) return {};
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

namespace {

// Exactly the input's size on the heap, as every caller hands it over.
std::shared_ptr<const Bytes> shared_input(Bytes b) {
    // The trimming has to come before the move: behind the shared pointer the vector is const and
    // can no longer be resized.
    b.shrink_to_fit();
    return std::make_shared<const Bytes>(std::move(b));
}

// The parsers take a non-const pointer, but the buffer is shared by every subject of the group. A
// callee that wrote through it would change the input of all the others.
unsigned char* mutable_data(const Bytes& b) { return const_cast<unsigned char*>(b.data()); }

// --- svcp entry point -----------------------------------------------------

struct EntryState {
    std::shared_ptr<const Bytes> input;
    uint32_t fourcc;
    SConfigParserIn in;
    android::SVidConfigParserOut out;
};

// The request is filled in again on each call, so nothing a previous call left in it carries over.
// The output record is not cleared here, so judge width and height together with the status.
Answer run_entry(EntryState* s) {
    s->in.data = mutable_data(*s->input);
    s->in.size = static_cast<uint32_t>(s->input->size());
    s->in.fourcc = s->fourcc;
    int r = svid_config_parser(&s->in, &s->out);
    return {r, s->out.width, s->out.height};
}

// --- svcp checker alone, on a context the caller owns ----------------------

template <typename Ctx>
struct CheckerState {
    std::shared_ptr<const Bytes> input;
    Ctx ctx;
};

// Check is a template argument, so each checker gets its own instance that calls it directly. The
// context is reused as the previous call left it; only the first call sees the zeroed one that
// make_shared creates.
template <typename Ctx, int (*Check)(unsigned char*, unsigned int, Ctx*)>
Answer run_checker(CheckerState<Ctx>* s) {
    int r = Check(mutable_data(*s->input), static_cast<unsigned int>(s->input->size()), &s->ctx);
    return {r, static_cast<uint32_t>(s->ctx.width), static_cast<uint32_t>(s->ctx.height)};
}

// A template argument must match the expected signature exactly, and svd_mp4v_check takes a signed
// size; this adapter supplies the unsigned form.
int mp4v_check_unsigned(unsigned char* data, unsigned int size, _SVD_SMP4VD_CTX* ctx) {
    return svd_mp4v_check(data, static_cast<int>(size), ctx);
}

template <typename Ctx, int (*Check)(unsigned char*, unsigned int, Ctx*)>
Case checker_case(const std::string& group, const std::string& subject, std::shared_ptr<const Bytes> input) {
    auto s = std::make_shared<CheckerState<Ctx>>();
    s->input = std::move(input);
    // The size is read through the state because the parameter has already been moved from and is
    // empty by now.
    uint64_t n = s->input->size();
    Case c = make_case(group, subject, s, &run_checker<Ctx, Check>, n);
    c.expected_allocs = 0;
    return c;
}

}  // namespace

// The context type and the checker are chosen as a pair. The checker's third parameter must be a
// pointer to that context, so a mismatched pair does not compile.
Case checker_case_for(Codec codec, const std::string& group, const std::string& subject,
                      std::shared_ptr<const Bytes> input) {
    switch (codec) {
    case Codec::H264: return checker_case<_SVD_H264_CTX, svd_h264_check>(group, subject, input);
    case Codec::Hevc: return checker_case<_SVD_HEVC_CTX, svd_hevc_check>(group, subject, input);
    case Codec::Mpeg4:
    case Codec::H263: return checker_case<_SVD_SMP4VD_CTX, mp4v_check_unsigned>(group, subject, input);
    case Codec::Vc1:
    case Codec::Wmv3: return checker_case<_SVD_WMV_CTX, svd_wmv9_check>(group, subject, input);
    case Codec::Vp8: return checker_case<_SVD_VP8_CTX, svd_vp8_check>(group, subject, input);
    case Codec::Vp9: return checker_case<_SVD_VP9_CTX, svd_vp9_check>(group, subject, input);
    }
    std::abort();  // every codec has its case above; -Wswitch names a missing one
}

namespace {

// --- the allocation floor: what the one context allocation costs alone -----

struct FloorState {
    size_t size;
};

// A compiler may drop a malloc and free pair whose memory is never used. Reading the function
// pointers from volatile variables forces both calls to happen, so the floor has a real cost to
// measure.
void* (*volatile g_malloc)(size_t) = std::malloc;
void (*volatile g_free)(void*) = std::free;

// The status is 1 when the allocation fails. The size is always 0x0, so this case can only be
// checked by status.
Answer run_floor(FloorState* s) {
    void* p = g_malloc(s->size);
    g_free(p);
    return {p == nullptr, 0, 0};
}

// --- audio parse and capability query: no allocation at all -----------------

struct AudioState {
    std::shared_ptr<const Bytes> input;
    SConfigParserIn in;
    android::SAudConfigParserOut out;
};

// The Answer fields are borrowed: width carries the sample rate and height the channel count. For
// example, get_aud_info_aac reads the bytes 0x12 0x10 as object type 2, frequency index 4 and
// channel configuration 2, which gives 44100 and 2.
Answer run_audio(AudioState* s) {
    s->in.data = mutable_data(*s->input);
    s->in.size = static_cast<uint32_t>(s->input->size());
    s->in.fourcc = svcp_fourcc("mp4a");
    int r = saud_config_parser(&s->in, &s->out);
    return {r, s->out.sample_rate, s->out.channels};
}

struct QueryState {
    uint32_t answer[4];
    int answer_size;
};

Answer run_query(QueryState* s) {
    // The size is passed by address and the callee may change it, so it is set back to the full 16
    // bytes before each call.
    s->answer_size = sizeof s->answer;
    int r = svid_get_mm_spec(SVCP_QUERY_MAX_RESOLUTION, svcp_fourcc("avc1"), s->answer, &s->answer_size);
    return {r, s->answer[0], s->answer[1]};
}

// The strings are borrowed, not owned. The table points at literals, while add_set_cases points
// group at a local string that must outlive the use of the Config.
struct Config {
    Codec codec;
    const char* group;
    const char* path;
    uint32_t fourcc;
    size_t context_size;
};

// The fourcc steers svcp's entry point, while the codec selects the checker and the peers, so both
// must describe the same file. context_size must be that of the context checker_case_for uses for
// the codec, or the floor measures a different allocation.
const Config kConfigs[] = {
    {Codec::H264, "h264/x264_high_1920x1080", "tests/data/h264/high_1920x1080.264", svcp_fourcc("avc1"),
     sizeof(_SVD_H264_CTX)},
    {Codec::H264, "h264/x264_baseline_1280x720", "tests/data/h264/baseline_1280x720.264", svcp_fourcc("avc1"),
     sizeof(_SVD_H264_CTX)},
    {Codec::Hevc, "hevc/x265_main_1920x1080", "tests/data/hevc/main_1920x1080.bin", svcp_fourcc("hvc1"),
     sizeof(_SVD_HEVC_CTX)},
    {Codec::Mpeg4, "mpeg4/simple_640x480", "tests/data/mp4v/simple_640x480.bin", svcp_fourcc("mp4v"),
     sizeof(_SVD_SMP4VD_CTX)},
    {Codec::Vc1, "vc1/advanced_1920x1080", "samples/raw/vc1_advanced_1920x1080.WVC1", svcp_fourcc("WVC1"),
     sizeof(_SVD_WMV_CTX)},
    {Codec::Vp8, "vp8/libvpx_keyframe_1920x1080", "tests/data/vp8/keyframe_1920x1080.bin", svcp_fourcc("VP80"),
     sizeof(_SVD_VP8_CTX)},
    {Codec::Vp9, "vp9/libvpx_profile0_1920x1080", "tests/data/vp9/profile0_8bit_1920x1080.bin", svcp_fourcc("VP90"),
     sizeof(_SVD_VP9_CTX)},
};

void append(std::vector<Case>& all, std::vector<Case> more) {
    for (Case& c : more) all.push_back(std::move(c));
}

// allocs is the number of allocations one call is expected to make. It is only recorded in the
// case here, not enforced.
Case entry_case(const std::string& group, std::shared_ptr<const Bytes> input, uint32_t code, int allocs) {
    auto s = std::make_shared<EntryState>();
    s->input = std::move(input);
    s->fourcc = code;
    uint64_t n = s->input->size();
    Case c = make_case(group, "svcp", s, &run_entry, n);
    c.expected_allocs = allocs;
    return c;
}

// One input with every subject: svcp's entry point and checker, the
// allocation floor, the peers.
void add_input_cases(std::vector<Case>& all, const Config& k, Bytes b, bool refused) {
    auto input = shared_input(std::move(b));
    all.push_back(entry_case(k.group, input, k.fourcc, 1));
    all.push_back(checker_case_for(k.codec, k.group, "svcp checker", input));

    auto floor = std::make_shared<FloorState>();
    floor->size = k.context_size;
    Case f = make_case(k.group, "malloc+free floor", floor, &run_floor, input->size());
    // The floor reports 0x0, which would never match svcp's picture size. Its status is still
    // checked.
    f.check_size = false;
    all.push_back(std::move(f));

    append(all, gst_cases(k.codec, k.group, input));
    append(all, ffmpeg_cases(k.codec, k.group, input));
    append(all, vpx_cases(k.codec, k.group, input));
    // The helpers do not know about refusal, so the flag is set afterwards by scanning the whole
    // list for the group name. Group names must therefore be unique per input: a second input with
    // the same name would overwrite the flag of the first.
    for (Case& c : all)
        if (c.group == k.group) c.refused = refused;
}

void add_config_cases(std::vector<Case>& all, const std::string& filter) {
    for (const Config& k : kConfigs) {
        // The filter is applied before the read, so fixtures that are not wanted are neither
        // opened nor reported as missing.
        if (!wanted(k.group, filter)) continue;
        Bytes b = read_file(k.path);
        if (b.empty()) {
            all.push_back(unavailable_case(k.group, "svcp", std::string("fixture missing: ") + k.path));
            continue;
        }
        add_input_cases(all, k, std::move(b), false);
    }
}

// The set drawn from real encoders (bench/make-bench-set): bench/data/<codec>/<case>.<FOURCC>.
struct SetCodec {
    const char* dir;
    Codec codec;
    size_t context_size;
};

const SetCodec kSetCodecs[] = {
    {"h264", Codec::H264, sizeof(_SVD_H264_CTX)},    {"hevc", Codec::Hevc, sizeof(_SVD_HEVC_CTX)},
    {"mpeg4", Codec::Mpeg4, sizeof(_SVD_SMP4VD_CTX)}, {"h263", Codec::H263, sizeof(_SVD_SMP4VD_CTX)},
    {"vc1", Codec::Vc1, sizeof(_SVD_WMV_CTX)},        {"wmv3", Codec::Wmv3, sizeof(_SVD_WMV_CTX)},
    {"vp8", Codec::Vp8, sizeof(_SVD_VP8_CTX)},        {"vp9", Codec::Vp9, sizeof(_SVD_VP9_CTX)},
};

void add_set_cases(std::vector<Case>& all, const std::string& filter) {
    namespace fs = std::filesystem;
    for (const SetCodec& sc : kSetCodecs) {
        fs::path dir = fs::path(SVCP_SOURCE_DIR) / "bench" / "data" / sc.dir;
        // With an error code the iterator does not throw when the directory cannot be opened; it
        // compares equal to the end. A codec without a set directory thus simply adds no cases.
        std::error_code ec;
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file()) files.push_back(e.path());
        // Directory order is unspecified; sorting keeps the order of the cases the same from run
        // to run.
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            std::string ext = f.extension().string();
            std::string group = std::string(sc.dir) + "/" + f.stem().string();
            // The extension must be a dot and exactly four characters, since those become the
            // FourCC: clip.avc1 gives the extension .avc1 and the code avc1. Other files in the
            // directory are skipped silently.
            if (!wanted(group, filter) || ext.size() != 5) continue;
            const char code[5] = {ext[1], ext[2], ext[3], ext[4], '\0'};
            Config k{sc.codec, "", "", svcp_fourcc(code), sc.context_size};
            k.group = group.c_str();
            // read_file puts the source directory in front of its argument, so the path is made
            // relative to it first. A file name containing "refused" marks an input the entry
            // point must turn down.
            Bytes b = read_file(fs::relative(f, SVCP_SOURCE_DIR).string());
            add_input_cases(all, k, std::move(b), group.find("refused") != std::string::npos);
        }
    }
}

// The SPS of the Baseline fixture with a PPS of two slice groups, map type 6:
// the one request that allocates a second time (the slice_group_id array).
Bytes sps_with_slice_group_pps() {
    Bytes base = read_file("tests/data/h264/baseline_1280x720.264");
    if (base.empty()) return {};
    // The loop does not stop at a match, so this ends up as the offset of the last PPS start code.
    // Zero can stand for not found because a PPS at the very start would leave no SPS to keep in
    // front of it.
    size_t pps = 0;
    for (size_t i = 0; i + 3 < base.size(); ++i)
        if (base[i] == 0 && base[i + 1] == 0 && base[i + 2] == 1 && (base[i + 3] & 0x1F) == 8) pps = i;
    if (pps == 0) return {};
    if (base[pps - 1] == 0) --pps;  // the zero_byte of a four-byte start code
    Bytes out(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(pps));

    // In macroblocks of 16x16 the picture is 1280/16 = 80 wide and 720/16 = 45 high, 3600 units.
    // The PPS has to state this number minus one, 3599, and then carry one id for each unit.
    const uint32_t map_units = 80 * 45;  // PicSizeInMapUnits of 1280x720 frames
    svcp_test::BitWriter w;
    w.ue(0).ue(0).flag(false).flag(false);  // pic/seq_parameter_set_id, entropy_coding_mode_flag, bottom_field_...
    // num_slice_groups_minus1, slice_group_map_type, pic_size_in_map_units_minus1
    w.ue(1).ue(6).ue(map_units - 1);
    // With two slice groups an id takes one bit, so the map is 3600 bits or 450 bytes long.
    // Neighbouring units alternate between group 0 and group 1.
    for (uint32_t i = 0; i < map_units; ++i) w.u(1, i & 1);  // slice_group_id[i]
    w.ue(0).ue(0).flag(false).u(2, 0);     // num_ref_idx_l0/l1_default_active_minus1, weighted_pred/bipred
    w.se(0).se(0).se(0);                   // pic_init_qp/qs_minus26, chroma_qp_index_offset
    w.flag(true).flag(false).flag(false);  // deblocking_filter_control_present_flag, constrained_intra, redundant
    w.trailing_bits();
    // The header byte 0x68 is nal_ref_idc 3 with nal_unit_type 8, a PPS.
    Bytes nal = svcp_test::annexb_nal({0x68}, w.data());
    out.insert(out.end(), nal.begin(), nal.end());
    return out;
}

// The cases are built first and filtered at the end, so both fixtures are read even when the
// filter leaves their cases out.
void add_allocation_cases(std::vector<Case>& all, const std::string& filter) {
    std::vector<Case> made;
    Bytes sg = sps_with_slice_group_pps();
    if (sg.empty())
        made.push_back(unavailable_case("h264/slice_group_map_type_6", "svcp", "fixture missing: baseline_1280x720"));
    else
        made.push_back(entry_case("h264/slice_group_map_type_6", shared_input(std::move(sg)), svcp_fourcc("avc1"), 2));

    Bytes aac = read_file("tests/data/audio/aac_lc_44100_stereo.bin");
    if (aac.empty()) {
        made.push_back(unavailable_case("audio/aac_lc_44100_stereo", "svcp", "fixture missing"));
    } else {
        auto s = std::make_shared<AudioState>();
        s->input = shared_input(std::move(aac));
        uint64_t n = s->input->size();
        Case c = make_case("audio/aac_lc_44100_stereo", "svcp", s, &run_audio, n);
        c.expected_allocs = 0;
        made.push_back(std::move(c));
    }

    // A length of 0 marks a case without input bytes, for which the timing benchmark sets no
    // throughput.
    Case q = make_case("query/max_resolution_avc1", "svcp", std::make_shared<QueryState>(), &run_query, 0);
    q.expected_allocs = 0;
    made.push_back(std::move(q));
    for (Case& c : made)
        if (wanted(c.group, filter)) all.push_back(std::move(c));
}

}  // namespace

// For "h264,vp9/" the first pass finds the comma at 4 and tests "h264", the second starts at 5 and
// tests "vp9/". Empty pieces are skipped because an empty prefix would match every group, so a
// filter of "," selects nothing.
bool wanted(const std::string& group, const std::string& filter) {
    if (filter.empty()) return true;
    size_t from = 0;
    // The bound includes the size itself: after a trailing comma the start equals the size, where
    // substr still returns an empty string and the loop then ends.
    while (from <= filter.size()) {
        size_t comma = filter.find(',', from);
        std::string prefix = filter.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!prefix.empty() && group.compare(0, prefix.size(), prefix) == 0) return true;
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return false;
}

std::vector<Case> all_cases(const std::string& filter) {
    // This comes first because the peers' cases create their parsers while the list is being
    // built.
    peers_init();
    std::vector<Case> all;
    add_config_cases(all, filter);
    add_set_cases(all, filter);
    add_allocation_cases(all, filter);
    append(all, scan_cases(filter));
    append(all, short_search_cases(filter));
    return all;
}

// Works in two passes, since peers can only be judged once svcp's size for their group is known.
// The first runs the subjects whose name starts with "svcp" and keeps the first good answer of
// each group. The second runs all remaining cases, svcp's included, so the checker is also
// compared with the entry point.
void validate(std::vector<Case>& cases) {
    std::map<std::string, Answer> truth;
    for (Case& c : cases) {
        if (!c.unavailable.empty() || c.subject.rfind("svcp", 0) != 0 || !c.check_size) continue;
        Answer a = c.run(c.state.get());
        if (c.refused) {
            // The entry point must refuse it; the checker alone may accept it
            // (the chipset's limits are the capability check's). A size it
            // found is still the peers' yardstick.
            if (c.subject == "svcp" && a.status == 0) c.unavailable = "svcp accepted an input it must refuse";
            else if (a.width != 0 && !truth.count(c.group)) truth[c.group] = a;
            continue;
        }
        if (a.status != 0) {
            char why[64];
            std::snprintf(why, sizeof why, "svcp answered %d", a.status);
            c.unavailable = why;
        } else if (!truth.count(c.group)) {
            truth[c.group] = a;
        }
    }
    for (Case& c : cases) {
        // For a refused input an error is the right answer from svcp, so its subjects are not held
        // to status 0 here. Peers still are.
        if (!c.unavailable.empty() || (c.refused && c.subject.rfind("svcp", 0) == 0)) continue;
        Answer a = c.run(c.state.get());
        char why[96] = "";
        if (a.status != 0) {
            std::snprintf(why, sizeof why, "refused the input (status %d)", a.status);
        } else if (c.check_size) {
            // A group without a stored answer gets no size check. With 1920x1080 stored, a peer
            // answering 1920x1088 becomes unavailable with both sizes in the reason.
            auto t = truth.find(c.group);
            if (t != truth.end() && (t->second.width != a.width || t->second.height != a.height))
                std::snprintf(why, sizeof why, "answered %ux%u where svcp answered %ux%u", a.width, a.height,
                              t->second.width, t->second.height);
        }
        if (why[0]) c.unavailable = why;
    }
}

}  // namespace svcp_bench
