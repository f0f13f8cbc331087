// SPDX-License-Identifier: Apache-2.0
#ifndef SVCP_TESTS_FRONTEND_INTERPOSERS_H
#define SVCP_TESTS_FRONTEND_INTERPOSERS_H

namespace svcp_test {

// The library binds the calls between its own exported functions inside
// itself, so a request's allocations are watched at the system allocator:
// while `watching` is set, every allocation is counted, and with
// fail_next_alloc the next one fails.
struct Interposed {
    bool watching = false;
    bool fail_next_alloc = false;
    int alloc_calls = 0;
    unsigned int last_map_fourcc = 0;
};
extern Interposed interposed;

// Called before watching: under a sanitizer, installs its allocation hook.
void watch_allocations();

// Whether allocations can be made to fail: not under a sanitizer, whose
// runtime owns malloc (it only reports them to hooks, which count them).
bool can_fail_allocations();

}  // namespace svcp_test

#endif
