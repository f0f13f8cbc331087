// SPDX-License-Identifier: Apache-2.0
// The common media library's bit reader and the parsers' reader over it
// (u(n), u(1), ue(v), se(v)), driven by an operation sequence and checked
// against a model that counts consumed bits.  Input: byte 0 gives the
// length of the data (at most the rest of the input), then the data, then
// one byte per operation (top three bits the operation, low five its
// argument).  The range is a block of exactly its size.
#include <vector>

#include "bitstream/bit_reader.h"
#include "bitstream/emulation_refill.h"
#include "fuzz_input.h"
#include "scmn.h"

namespace {

using svcp_fuzz::expect;

struct Model {
    const uint8_t* bytes;
    uint64_t total_bits;
    uint64_t pos;  // bits consumed

    uint32_t take(int n) {  // n = 1..32 bits that are there
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos) v = v << 1 | ((bytes[pos / 8] >> (7 - pos % 8)) & 1u);
        return v;
    }
    uint64_t left() const { return total_bits - pos; }
};

// What ue(v) must give at the model's position: the codeNum and where the
// code ends when it is all there; all ones minus one (a u(n) whose bits are
// missing, minus one) when it is cut off, with the reader exhausted.  With 16
// to 31 prefix zeros the code needs more than one 32-bit read, and the reader
// may give either value, consuming the code all the same; with more, the
// value is all ones minus one and what the reader drops is its own.
constexpr uint32_t kUeNoBits = SCMN_BSR_NO_BITS - 1;

struct UeExpect {
    uint32_t value = 0;
    uint64_t end = 0;
    bool either = false;  // value or kUeNoBits
    bool end_known = true;
};

UeExpect expect_ue(const Model& m) {
    Model probe = m;
    uint64_t zeros = 0;
    while (probe.left() && probe.take(1) == 0) ++zeros;
    if (zeros > 31) return {kUeNoBits, 0, false, false};
    uint64_t code_end = m.pos + 2 * zeros + 1;
    if (code_end > m.total_bits) return {kUeNoBits, m.total_bits, false, true};
    Model suffix = m;
    suffix.pos += zeros;
    return {suffix.take(static_cast<int>(zeros) + 1) - 1, code_end, zeros >= 16, true};
}

int32_t se_of(uint32_t k) { return (k & 1) ? static_cast<int32_t>((k >> 1) + 1) : -static_cast<int32_t>(k >> 1); }

uint64_t consumed(const _SCMN_BSR& bsr) {
    return static_cast<uint64_t>(bsr.cur - bsr.start) * 8 - static_cast<uint64_t>(bsr.cache_bits);
}

void check_cache(const _SCMN_BSR& bsr) {
    expect(bsr.cache_bits >= 0 && bsr.cache_bits <= 32, "cache_bits within 0..32");
    expect(bsr.cache_bits == 32 || (bsr.cache << bsr.cache_bits) == 0, "bits past cache_bits are 0");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t n = data[0] < size - 1 ? data[0] : size - 1;
    svcp_fuzz::ExactCopy range(data + 1, n);
    const uint8_t* ops = data + 1 + n;
    size_t op_count = size - 1 - n;

    // With the default hook the reader is a plain bit string and the model
    // predicts every value; with the emulation-prevention hook only the
    // reader's own invariants are checked.
    bool plain = op_count == 0 || (ops[0] & 0x80) == 0;
    _SCMN_BSR bsr;
    scmn_bsr_init(&bsr, n ? range.data() : nullptr, range.size(), plain ? nullptr : svd_nal_bs_flush);
    if (!plain) bsr.zero_run = 0;
    Model model{range.data(), uint64_t{n} * 8, 0};

    for (size_t i = plain ? 0 : 1; i < op_count; ++i) {
        int arg = ops[i] & 0x1F;
        uint32_t got;
        switch (ops[i] >> 5) {
        case 0:  // read 1..32
            got = scmn_bsr_read(&bsr, arg + 1);
            if (plain) {
                bool there = model.left() >= uint64_t(arg + 1);
                uint32_t want = there ? model.take(arg + 1) : SCMN_BSR_NO_BITS;
                if (!there) model.pos = model.total_bits;
                expect(got == want, "read(n) gives the next n bits, or all ones when they are not there");
            }
            break;
        case 1:  // read1
            got = scmn_bsr_read1(&bsr);
            if (plain) {
                uint32_t want = model.left() ? model.take(1) : SCMN_BSR_NO_BITS;
                expect(got == want, "read1 gives the next bit, or all ones at the end");
            }
            break;
        case 2: {  // skip 0..93
            int bits = arg * 3;
            int r = scmn_bsr_skip(&bsr, bits);
            if (plain) {
                bool there = model.left() >= uint64_t(bits);
                model.pos = there ? model.pos + bits : model.total_bits;
                expect((r == 0) == there, "skip fails only when the bits are not there");
            }
            break;
        }
        case 3: {  // peek 1 or 24, the widths callers use
            int bits = arg & 1 ? 24 : 1;
            got = scmn_bsr_peek(&bsr, bits);
            if (plain) {
                Model ahead = model;
                uint32_t want = ahead.left() >= uint64_t(bits) ? ahead.take(bits) : SCMN_BSR_NO_BITS;
                expect(got == want, "peek gives the next bits without consuming them");
            }
            break;
        }
        case 4:  // read of more than 32 bits (malformed Exp-Golomb codes)
            got = scmn_bsr_read(&bsr, 33 + (arg & 7));
            expect(got == SCMN_BSR_NO_BITS, "read of more than 32 bits gives all ones");
            if (plain) {
                uint64_t bits = 33 + (arg & 7);
                model.pos = model.left() >= bits ? model.pos + bits : model.total_bits;
            }
            break;
        case 5: {  // direct use as the Annex B parsers do: one bit off the cache
            if (bsr.cache_bits > 0) {
                bsr.cache <<= 1;
                bsr.cache_bits -= 1;
                if (plain) model.take(1);
            } else if (bsr.refill(&bsr, 4) != 0) {
                expect(bsr.cache == 0 && bsr.cache_bits == 0, "a refill that loads nothing empties the cache");
            }
            break;
        }
        case 6: {  // u(n) through the parsers' reader, 1..32, the record brought level after it
            BitReader r = bit_reader(&bsr);
            got = read_u(r, arg + 1);
            bit_reader_record(r);
            if (plain) {
                bool there = model.left() >= uint64_t(arg + 1);
                uint32_t want = there ? model.take(arg + 1) : SCMN_BSR_NO_BITS;
                if (!there) model.pos = model.total_bits;
                expect(got == want, "read_u(n) gives what scmn_bsr_read(n) gives");
                expect(r.overrun == !there, "read_u(n) marks the reader overrun when the bits are not there");
            }
            break;
        }
        default:
            switch (arg >> 3) {
            case 0: {  // u(1) through the parsers' reader
                BitReader r = bit_reader(&bsr);
                got = read_u1(r);
                bit_reader_record(r);
                if (plain) {
                    uint32_t want = model.left() ? model.take(1) : SCMN_BSR_NO_BITS;
                    expect(got == want, "read_u1 gives what scmn_bsr_read1 gives");
                }
                break;
            }
            case 1:
            case 2: {  // ue(v), se(v)
                bool signed_code = (arg >> 3) == 2;
                UeExpect want = plain ? expect_ue(model) : UeExpect{};
                BitReader r = bit_reader(&bsr);
                uint32_t k = signed_code ? 0 : read_ue(r);
                int32_t se = signed_code ? read_se(r) : 0;
                bit_reader_record(r);
                if (!plain) break;
                if (signed_code) {
                    expect(se == se_of(want.value) || (want.either && se == se_of(kUeNoBits)),
                           "se(v) maps the ue(v) code as Table 9-3");
                    k = se == se_of(want.value) ? want.value : kUeNoBits;
                }
                expect(k == want.value || (want.either && k == kUeNoBits),
                       "ue(v) decodes the Exp-Golomb code, or gives all ones minus one when it is cut off");
                if (want.end_known) {
                    model.pos = want.end;
                } else {
                    expect(consumed(bsr) >= model.pos, "ue(v) never moves back");
                    model.pos = consumed(bsr);
                }
                break;
            }
            default: {  // the Exp-Golomb read's refill: a cache of prefix zeros is dropped
                int shift = (arg & 7) * 4;
                expect(scmn_bsr_clz_in_code(shift == 0 ? 0u : 0x80000000u >> shift) == (shift == 0 ? 32 : shift),
                       "clz_in_code");
                if (bsr.cache == 0) {
                    if (plain) model.pos += static_cast<uint64_t>(bsr.cache_bits);
                    bsr.refill(&bsr, 4);
                }
                break;
            }
            }
            break;
        }
        check_cache(bsr);
        if (plain) expect(consumed(bsr) == model.pos, "consumed bits match the model");
    }
    return 0;
}
