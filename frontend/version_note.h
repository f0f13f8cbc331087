// SPDX-License-Identifier: Apache-2.0
// The version the library was built as, in a note of its own (an SHT_NOTE
// section, which the linker puts in a PT_NOTE segment): a loaded library
// answers what it is, renamed or not, without a function for it in the
// export list.  Included by the video entry point's file alone, so the note is
// also in every program that links libsvcp.a and calls svid_config_parser:
// an object of its own would be left in the archive.
#ifndef SVCP_FRONTEND_VERSION_NOTE_H
#define SVCP_FRONTEND_VERSION_NOTE_H

#include "svcp.h"

#define SVCP_NOTE_TEXT_(x) #x
#define SVCP_NOTE_TEXT(x) SVCP_NOTE_TEXT_(x)

// namesz, descsz, type, then owner and version, each padded to 4 bytes.
// %note, not @note: @ opens a comment in ARM assembly.
asm(".pushsection .note.svcp.version, \"a\", %note\n"
    ".balign 4\n"
    ".long 2f - 1f\n"
    ".long 4f - 3f\n"
    ".long " SVCP_NOTE_TEXT(SVCP_VERSION_NOTE_TYPE) "\n"
    "1: .asciz \"" SVCP_VERSION_NOTE_NAME "\"\n"
    "2: .balign 4\n"
    "3: .asciz \"" SVCP_VERSION_STRING "\"\n"
    "4: .balign 4\n"
    ".popsection\n");

#endif
