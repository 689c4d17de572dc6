// Any byte string is a stream of frames, read exactly as random play reads its
// seeded bytes: clock steps, held keys and key-downs through the real loop,
// with the invariant check after every frame. A broken rule aborts with the
// check's message, so the fuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

#include "support/frame_stream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    support::InputBytes bytes({data, size});
    // Every frame takes at least one byte, so the input bounds the run.
    const support::PlayReport report = support::play(bytes, size);
    if (!report.violation.empty()) {
        std::fprintf(stderr, "invariant broken: %s\n", report.violation.c_str());
        std::abort();
    }
    return 0;
}
