#ifndef SVCP_TESTS_FRONTEND_INTERPOSERS_H
#define SVCP_TESTS_FRONTEND_INTERPOSERS_H

namespace svcp_test {

struct Interposed {
    bool fail_alloc = false;
    int alloc_calls = 0;
    unsigned int last_map_fourcc = 0;
};
extern Interposed interposed;

}  // namespace svcp_test

#endif
