#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Builds the VC-1 / WMV9 raw configurations of samples/raw.

WVC1: the advanced-profile sequence header (SMPTE 421M 6.1.1) behind its
start code 00 00 01 0F, followed by an entry-point header as a muxer stores
it; the interlaced one stands behind one leading byte, as ASF extradata has it.
WMV3: the RCV file header of the simple/main profiles (SMPTE 421M Annex L):
NUMFRAMES | 0xC5, 4, STRUCT_C, STRUCT_A (VERT_SIZE, HORIZ_SIZE), 12, STRUCT_B.
"""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "raw")


class Bits:
    def __init__(self):
        self.bits = []

    def u(self, n, v):
        self.bits += [(v >> (n - 1 - i)) & 1 for i in range(n)]
        return self

    def bytes(self):
        b = self.bits + [1] + [0] * (-(len(self.bits) + 1) % 8)  # trailing 1, then zeros
        return bytes(int(''.join(map(str, b[i:i + 8])), 2) for i in range(0, len(b), 8))


def sequence_header(coded_w, coded_h, interlace=0, display=None, aspect_ratio=None, frame_rate=None, color=None,
                    hrd_buckets=()):
    b = Bits()
    b.u(2, 3).u(3, 3).u(2, 1)          # PROFILE advanced, LEVEL 3, COLORDIFF_FORMAT 4:2:0
    b.u(3, 7).u(5, 31).u(1, 0)         # FRMRTQ_POSTPROC, BITRTQ_POSTPROC, POSTPROCFLAG
    b.u(12, coded_w // 2 - 1).u(12, coded_h // 2 - 1)
    b.u(1, 0).u(1, interlace).u(1, 0).u(1, 0)   # PULLDOWN INTERLACE TFCNTRFLAG FINTERPFLAG
    b.u(1, 1).u(1, 0)                  # reserved, PSF
    b.u(1, 1 if display else 0)        # DISPLAY_EXT
    if display:
        b.u(14, display[0] - 1).u(14, display[1] - 1)
        b.u(1, 1 if aspect_ratio else 0)
        if aspect_ratio:
            b.u(4, aspect_ratio)
        b.u(1, 1 if frame_rate else 0)  # FRAMERATE_FLAG
        if frame_rate:                 # FRAMERATEIND 0: FRAMERATENR, FRAMERATEDR
            b.u(1, 0).u(8, frame_rate[0]).u(4, frame_rate[1])
        b.u(1, 1 if color else 0)      # COLOR_FORMAT_FLAG
        if color:                      # COLOR_PRIM, TRANSFER_CHAR, MATRIX_COEF
            b.u(8, color[0]).u(8, color[1]).u(8, color[2])
    b.u(1, 1 if hrd_buckets else 0)    # HRD_PARAM_FLAG
    if hrd_buckets:                    # HRD_NUM_LEAKY_BUCKETS, BIT_RATE_EXPONENT, BUFFER_SIZE_EXPONENT
        b.u(5, len(hrd_buckets)).u(4, 6).u(4, 10)
        for rate, size in hrd_buckets:  # HRD_RATE[n], HRD_BUFFER[n]
            b.u(16, rate).u(16, size)
    entry_point = bytes([0x00, 0x00, 0x01, 0x0E, 0x4C, 0x0B, 0xE2, 0x40])
    return b'\x00\x00\x01\x0f' + b.bytes() + entry_point


def struct_c(profile):
    b = Bits()
    b.u(4, profile).u(3, 7).u(5, 31)   # PROFILE, FRMRTQ_POSTPROC, BITRTQ_POSTPROC
    b.u(1, 1).u(1, 0).u(1, 0).u(1, 1)  # LOOPFILTER, RES_X8, MULTIRES, RES_FASTTX
    b.u(1, 0).u(1, 0).u(2, 0)          # FASTUVMC, EXTENDED_MV, DQUANT
    b.u(1, 1).u(1, 0).u(1, 0).u(1, 0)  # VSTRANSFORM, RES_TRANSTAB, OVERLAP, SYNCMARKER
    b.u(1, 0).u(3, 1 if profile else 0).u(2, 0)   # RANGERED, MAXBFRAMES, QUANTIZER
    b.u(1, 0).u(1, 1)                  # FINTERPFLAG, RES_RTM_FLAG
    return bytes(int(''.join(map(str, b.bits[i:i + 8])), 2) for i in range(0, 32, 8))


def rcv_header(profile, width, height, frames=3):
    return (struct.pack('<I', frames | 0xC5 << 24) + struct.pack('<I', 4) + struct_c(profile) +
            struct.pack('<II', height, width) + struct.pack('<I', 12) +
            struct.pack('<III', 0x60 << 24, 0, 25))   # STRUCT_B: LEVEL 3 (main), CBR 0, HRD_BUFFER, HRD_RATE, FRAMERATE


def write(name, data):
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)


if __name__ == "__main__":
    write('vc1_advanced_1920x1080.WVC1', sequence_header(1920, 1080))
    write('vc1_advanced_display_1280x720_sar16-11.WVC1',
          sequence_header(1280, 720, display=(1280, 720), aspect_ratio=4))
    write('vc1_advanced_interlaced_1920x1080.WVC1', b'\x00' + sequence_header(1920, 1080, interlace=1))
    write('wmv3_main_320x240.WMV3', rcv_header(4, 320, 240))
    write('wmv3_simple_176x144.WMV3', rcv_header(0, 176, 144))
