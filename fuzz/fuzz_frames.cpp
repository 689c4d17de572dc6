// SPDX-License-Identifier: MIT
// Any byte string is a stream of frames, read exactly as random play reads its
// seeded bytes: clock steps, held keys and key-downs through the real loop,
// with the invariant check after every frame. A broken rule aborts with the
// check's message, so the fuzzer keeps the input that broke it.
//
// The game draws every frame as ever, but into a single pixel: the rules are
// what is checked here, and full pictures would cost nine tenths of the time.
// fuzz_frames_drawn is the same over the whole 800 x 600 picture.
#include <cstdio>
#include <cstdlib>

#include "support/frame_stream.hpp"

#ifndef BRELVANE_FUZZ_PICTURE
#define BRELVANE_FUZZ_PICTURE one_pixel
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    support::InputBytes bytes({data, size});
    // Every frame takes at least one byte, so the input bounds the run.
    const support::PlayReport report =
        support::play(bytes, size, 1, support::Picture::BRELVANE_FUZZ_PICTURE);
    if (!report.violation.empty()) {
        std::fprintf(stderr, "invariant broken: %s\n", report.violation.c_str());
        std::abort();
    }
    return 0;
}
