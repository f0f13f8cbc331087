// SPDX-License-Identifier: Apache-2.0
#include "transcript.h"

#include "log_capture.h"

namespace differential {
namespace {

// Log text may hold anything a format produced; a line stays one line.
std::string escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // The backslash is escaped too, so a logged "\x0a" in plain characters (shown as
        // "\x5cx0a") stays distinct from a real newline (shown as "\x0a").
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    return out;
}

std::string hex(const void* bytes, size_t size) {
    static const char kHex[] = "0123456789abcdef";
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    std::string out(2 * size, '0');
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = kHex[p[i] >> 4];
        out[2 * i + 1] = kHex[p[i] & 0xF];
    }
    return out;
}

// The terminating NUL is hashed as a separator: without it "ab" then "c" would give the same
// digest as "a" then "bc".
void feed_text(Sha256& digest, const std::string& text) { digest.update(text.c_str(), text.size() + 1); }

// Least significant byte first whatever the host's byte order, so 1 is fed as 01 followed by seven
// zero bytes.
void feed_word(Sha256& digest, uint64_t word) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(word >> (8 * i));
    digest.update(bytes, sizeof bytes);
}

}  // namespace

void discard_logged_lines() { take_logged_lines(); }

void Transcript::begin_input(const std::string& name) {
    input_ = name;
    input_cuts_ = 0;
    input_calls_ = 0;
    input_digest_.reset();
}

void Transcript::begin_cut(const std::string& label) {
    cut_ = label;
    cut_calls_ = 0;
    cut_digest_.reset();
    discard_logged_lines();
}

void Transcript::call(const char* entry, const std::string& variant, int result, std::initializer_list<Block> blocks) {
    // Taken at every detail level, before the branch, so these lines can't be counted towards the
    // next call.
    std::string logged = take_logged_lines();
    ++cut_calls_;
    if (detail_ == Detail::kLines) {
        std::string line = input_ + "\t" + cut_ + "\t" + entry + "\t" + variant + "\t" + std::to_string(result);
        for (const Block& b : blocks)
            if (b.bytes) line += std::string("\t") + b.name + "=" + hex(b.bytes, b.size);
        line += "\tlog=" + escaped(logged) + "\n";
        std::fputs(line.c_str(), out_);
        return;
    }
    // The digest covers exactly what the full line shows, in binary.
    feed_text(cut_digest_, entry);
    feed_text(cut_digest_, variant);
    // The cast to 32 bits keeps a negative result from being sign-extended: -1 is fed as four ff
    // bytes, then four zero bytes.
    feed_word(cut_digest_, static_cast<uint32_t>(result));
    for (const Block& b : blocks) {
        if (!b.bytes) continue;
        feed_text(cut_digest_, b.name);
        // The size goes in ahead of the bytes, so the end of one block can't be confused with the
        // name of the next.
        feed_word(cut_digest_, b.size);
        cut_digest_.update(b.bytes, b.size);
    }
    feed_text(cut_digest_, logged);
}

void Transcript::end_cut() {
    ++input_cuts_;
    input_calls_ += cut_calls_;
    // With full lines nothing was fed to the cut's digest, so there is none to fold in.
    if (detail_ == Detail::kLines) return;
    std::string digest = cut_digest_.hex_digest();
    // The label goes in with the digest, so the input's digest depends on which cuts ran and in
    // what order, not only on their calls.
    feed_text(input_digest_, cut_);
    feed_text(input_digest_, digest);
    if (detail_ == Detail::kCuts)
        std::fprintf(out_, "%s\t%s\tcalls=%zu\tsha256=%s\n", input_.c_str(), cut_.c_str(), cut_calls_, digest.c_str());
}

void Transcript::end_input() {
    if (detail_ != Detail::kInputs) return;
    std::fprintf(out_, "%s\tcuts=%zu\tcalls=%zu\tsha256=%s\n", input_.c_str(), input_cuts_, input_calls_,
                 input_digest_.hex_digest().c_str());
}

}  // namespace differential
