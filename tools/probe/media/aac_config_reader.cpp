// SPDX-License-Identifier: Apache-2.0
#include "media/aac_config_reader.h"

#include "media/bit_source.h"

namespace probe {
namespace {

// Table 1.19: channelConfiguration 0..15 -> channels; -1 is a PCE or reserved.
constexpr int kChannelsOfConfiguration[] = {-1, 1, 2, 3, 4, 5, 6, 8, -1, -1, -1, 7, 8, 24, -1, -1};

// samplingFrequencyIndex 0..12 (Table 1.18); 13 and 14 are reserved, 15 explicit.
constexpr unsigned kSamplingFrequency[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                           16000, 12000, 11025, 8000,  7350,  0,     0};
constexpr unsigned kExplicitFrequency = 15;

constexpr unsigned kAotSbr = 5, kAotPs = 29, kAotEscape = 31;
constexpr unsigned kSyncExtensionSbr = 0x2B7, kSyncExtensionPs = 0x548;
constexpr unsigned kLoasSyncword = 0x2B7;

// Object types whose specific config is GASpecificConfig (1.6.2.1).
constexpr unsigned kGeneralAudioTypes[] = {1, 2, 3, 4, 6, 7, 17, 19, 20, 21, 22, 23};

// A field as the facts keep it: one read past the end is kept as 0, the
// reader's all-ones value never reaching a table index, a count or a rate
// (the reader stays overrun, which the reading checks at its ends).
uint32_t field(BitReader& br, unsigned bits) {
    uint32_t v = read_u(br, static_cast<int>(bits));
    return br.overrun ? 0 : v;
}

void skip(BitReader& br, size_t bits) { skip_bits(br, static_cast<int>(bits)); }

bool is_general_audio(unsigned aot) {
    for (unsigned t : kGeneralAudioTypes)
        if (t == aot) return true;
    return false;
}

unsigned get_audio_object_type(BitReader& br) {
    unsigned aot = field(br, 5);
    if (aot == kAotEscape) aot = 32 + field(br, 6);
    return aot;
}

unsigned sampling_frequency(BitReader& br) {
    unsigned index = field(br, 4);
    unsigned rate = index == kExplicitFrequency ? field(br, 24) : kSamplingFrequency[index];
    return br.overrun ? 0 : rate;  // a rate cut short is none
}

// program_config_element() (4.4.1.1): the count of channels it lays out.
int program_config_element(BitReader& br) {
    field(br, 4);  // element_instance_tag
    field(br, 2);  // object_type
    field(br, 4);  // sampling_frequency_index
    unsigned num_front_channel_elements = field(br, 4);
    unsigned num_side_channel_elements = field(br, 4);
    unsigned num_back_channel_elements = field(br, 4);
    unsigned num_lfe_channel_elements = field(br, 2);
    unsigned num_assoc_data_elements = field(br, 3);
    unsigned num_valid_cc_elements = field(br, 4);
    if (field(br, 1)) field(br, 4);  // mono_mixdown_present, mono_mixdown_element_number
    if (field(br, 1)) field(br, 4);  // stereo_mixdown_present, stereo_mixdown_element_number
    if (field(br, 1)) field(br, 3);  // matrix_mixdown_idx_present, matrix_mixdown_idx, pseudo_surround_enable
    int channels = 0;
    for (unsigned n : {num_front_channel_elements, num_side_channel_elements, num_back_channel_elements})
        for (unsigned i = 0; i < n; ++i) {
            unsigned is_cpe = field(br, 1);
            field(br, 4);  // element_tag_select
            channels += is_cpe ? 2 : 1;
        }
    for (unsigned i = 0; i < num_lfe_channel_elements; ++i) field(br, 4);
    channels += static_cast<int>(num_lfe_channel_elements);
    skip(br, 4 * num_assoc_data_elements);
    skip(br, 5 * num_valid_cc_elements);
    skip(br, (8 - bits_read(br) % 8) % 8);  // byte_alignment(), from the config's first bit
    skip(br, 8 * field(br, 8));             // comment_field_bytes, comment_field_data
    return channels;
}

// GASpecificConfig() (4.4.1).
void ga_specific_config(BitReader& br, unsigned aot, unsigned channel_configuration, AacFacts& f) {
    field(br, 1);                     // frameLengthFlag
    if (field(br, 1)) field(br, 14);  // dependsOnCoreCoder, coreCoderDelay
    unsigned extensionFlag = field(br, 1);
    if (channel_configuration == 0) f.channels = program_config_element(br);
    if (aot == 6 || aot == 20) field(br, 3);  // layerNr
    if (extensionFlag) {
        if (aot == 22) field(br, 5 + 11);                                    // numOfSubFrame, layer_length
        if (aot == 17 || aot == 19 || aot == 20 || aot == 23) field(br, 3);  // the resilience flags
        field(br, 1);                                                        // extensionFlag3
    }
}

constexpr unsigned kIdPce = 5;  // id_syn_ele of a program_config_element

// MSB-first bit writer for the AudioSpecificConfig built from an ADTS header.
class BitWriter {
public:
    void put(unsigned bits, uint32_t value) {
        for (unsigned i = bits; i-- > 0;) {
            if (pos_ % 8 == 0) out_.push_back(0);
            if (value >> i & 1) out_.back() |= static_cast<uint8_t>(0x80 >> pos_ % 8);
            ++pos_;
        }
    }
    size_t position() const { return pos_; }
    const std::vector<uint8_t>& bytes() const { return out_; }

private:
    std::vector<uint8_t> out_;
    size_t pos_ = 0;
};

// A program_config_element copied from a raw_data_block into a
// GASpecificConfig.  Its byte_alignment() counts from the start of the frame
// in one and of the AudioSpecificConfig in the other, so the fields before
// it are copied one by one and the alignment is redone for the target.
bool copy_program_config_element(BitReader& br, BitWriter& out) {
    auto copy = [&](unsigned bits) {
        uint32_t v = field(br, bits);
        out.put(bits, v);
        return v;
    };
    copy(4 + 2 + 4);  // element_instance_tag, object_type, sampling_frequency_index
    unsigned front = copy(4), side = copy(4), back = copy(4), lfe = copy(2), assoc = copy(3), cc = copy(4);
    for (int mixdown = 0; mixdown < 2; ++mixdown)
        if (copy(1)) copy(4);  // mono_, stereo_mixdown_present and their element numbers
    if (copy(1)) copy(3);      // matrix_mixdown_idx_present, matrix_mixdown_idx, pseudo_surround_enable
    for (unsigned i = 0; i < front + side + back; ++i) copy(5);  // *_element_is_cpe, *_element_tag_select
    for (unsigned i = 0; i < lfe; ++i) copy(4);
    for (unsigned i = 0; i < assoc; ++i) copy(4);
    for (unsigned i = 0; i < cc; ++i) copy(5);
    skip(br, (8 - bits_read(br) % 8) % 8);
    out.put(static_cast<unsigned>((8 - out.position() % 8) % 8), 0);
    unsigned comment_field_bytes = copy(8);
    for (unsigned i = 0; i < comment_field_bytes; ++i) copy(8);
    return !br.overrun;
}

}  // namespace

int aac_channels_for_configuration(unsigned channel_configuration) {
    return channel_configuration < 16 ? kChannelsOfConfiguration[channel_configuration] : -1;
}

AacFacts read_audio_specific_config(const std::vector<uint8_t>& asc, size_t* end_bits) {
    AacFacts f;
    BitSource source(asc);
    BitReader& br = source.reader;
    unsigned aot = get_audio_object_type(br);
    f.core_rate = sampling_frequency(br);
    f.channel_configuration = field(br, 4);
    f.channels = aac_channels_for_configuration(f.channel_configuration);
    f.output_rate = f.core_rate;
    if (aot == kAotSbr || aot == kAotPs) {  // explicit hierarchical signalling
        f.sbr = true;
        f.ps = aot == kAotPs;
        f.output_rate = sampling_frequency(br);
        aot = get_audio_object_type(br);
    }
    if (!is_general_audio(aot) || br.overrun) return f;
    ga_specific_config(br, aot, f.channel_configuration, f);
    if (br.overrun) return f;
    f.present = true;
    if (end_bits) *end_bits = bits_read(br);
    // Backward-compatible signalling: a sync extension after the config.
    if (!f.sbr && f.channel_configuration != 0 && bits_left(br) >= 16 && field(br, 11) == kSyncExtensionSbr) {
        if (get_audio_object_type(br) == kAotSbr && field(br, 1)) {  // sbrPresentFlag
            f.sbr = true;
            f.output_rate = sampling_frequency(br);
            if (bits_left(br) >= 12 && field(br, 11) == kSyncExtensionPs) f.ps = field(br, 1) != 0;
        }
    }
    return f;
}

std::vector<uint8_t> adts_audio_specific_config(const std::vector<uint8_t>& frame) {
    BitSource source(frame);
    BitReader& br = source.reader;
    if (field(br, 12) != 0xFFF) return {};  // syncword
    field(br, 1);                           // ID
    if (field(br, 2) != 0) return {};       // layer
    unsigned protection_absent = field(br, 1);
    unsigned profile_object_type = field(br, 2);
    unsigned sampling_frequency_index = field(br, 4);
    field(br, 1);  // private_bit
    unsigned channel_configuration = field(br, 3);
    if (br.overrun || sampling_frequency_index >= kExplicitFrequency) return {};
    BitWriter asc;
    asc.put(5, profile_object_type + 1);
    asc.put(4, sampling_frequency_index);
    asc.put(4, channel_configuration);
    asc.put(3, 0);  // GASpecificConfig: frameLengthFlag, dependsOnCoreCoder, extensionFlag
    if (channel_configuration == 0) {
        // The layout is the program_config_element that opens the first
        // raw_data_block (1.A.2), after adts_error_check / the block positions.
        skip(br, 4 + 13 + 11);  // originality and copyright bits, frame_length, adts_buffer_fullness
        unsigned number_of_raw_data_blocks_in_frame = field(br, 2);
        if (!protection_absent) skip(br, 16 * number_of_raw_data_blocks_in_frame + 16);
        if (field(br, 3) != kIdPce) return {};
        if (!copy_program_config_element(br, asc) || br.overrun) return {};
    }
    return asc.bytes();
}

bool latm_carries_stream_mux_config(const std::vector<uint8_t>& loas_frame) {
    BitSource source(loas_frame);
    BitReader& br = source.reader;
    if (field(br, 11) != kLoasSyncword) return true;  // not LOAS: let the reader say so
    field(br, 13);                                    // audioMuxLengthBytes
    return field(br, 1) == 0 && !br.overrun;          // useSameStreamMux
}

std::string latm_audio_specific_config(const std::vector<uint8_t>& loas_frame, std::vector<uint8_t>& asc) {
    BitSource source(loas_frame);
    BitReader& br = source.reader;
    if (field(br, 11) != kLoasSyncword) return "LATM: no LOAS syncword (only AudioSyncStream framing is read)";
    field(br, 13);  // audioMuxLengthBytes
    // AudioMuxElement(muxConfigPresent = 1)
    if (field(br, 1)) return "LATM: the first AudioMuxElement reuses an earlier StreamMuxConfig (useSameStreamMux)";
    // StreamMuxConfig()
    unsigned audioMuxVersion = field(br, 1);
    if (audioMuxVersion == 1 && field(br, 1)) return "LATM: audioMuxVersionA 1 is a form the probe does not read";
    auto latm_get_value = [&br]() {
        unsigned bytesForValue = field(br, 2);
        uint32_t value = 0;
        for (unsigned i = 0; i <= bytesForValue; ++i) value = value << 8 | field(br, 8);
        return value;
    };
    if (audioMuxVersion == 1) latm_get_value();  // taraBufferFullness
    field(br, 1);                                // allStreamsSameTimeFraming
    field(br, 6);                                // numSubFrames
    if (field(br, 4) != 0) return "LATM: more than one program (numProgram) is a form the probe does not read";
    if (field(br, 3) != 0) return "LATM: more than one layer (numLayer) is a form the probe does not read";
    size_t ascLen = 0;
    if (audioMuxVersion == 1) ascLen = latm_get_value();
    if (br.overrun) return "LATM: StreamMuxConfig cut short";
    // Version 0 gives no length: take what is left of the frame; the reader
    // stops at the end of the AudioSpecificConfig.
    size_t bits = audioMuxVersion == 1 ? ascLen : bits_left(br);
    if (bits > bits_left(br)) return "LATM: AudioSpecificConfig longer than its frame";
    asc.clear();
    for (size_t i = 0; i + 8 <= bits; i += 8) asc.push_back(static_cast<uint8_t>(field(br, 8)));
    if (bits % 8) asc.push_back(static_cast<uint8_t>(field(br, static_cast<unsigned>(bits % 8)) << (8 - bits % 8)));
    if (audioMuxVersion == 0) {  // cut at the config's own end: the rest is frame length and payload
        size_t end = 0;
        if (!read_audio_specific_config(asc, &end).present)
            return "LATM: an AudioSpecificConfig of a form the probe does not read";
        asc.resize((end + 7) / 8);
        if (end % 8) asc.back() &= static_cast<uint8_t>(0xFF << (8 - end % 8));
    }
    return "";
}

}  // namespace probe
