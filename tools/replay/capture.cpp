// SPDX-License-Identifier: MIT
#include "replay/capture.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/hooks/hooks.hpp"

namespace replay {

namespace {

// A PNG written into memory: SDL_image's writer does not report a failing
// write, so it writes here, where writing cannot fail, and the file is
// written by code that checks every step.
struct Memory {
    std::string bytes;
    // Where the next write goes; after a seek it may lie beyond the end of `bytes`.
    std::size_t position = 0;
};

// encode_png stores the Memory's address in data1 before the stream is used.
Memory& memory_of(SDL_RWops* stream) { return *static_cast<Memory*>(stream->hidden.unknown.data1); }

Sint64 memory_size(SDL_RWops* stream) { return static_cast<Sint64>(memory_of(stream).bytes.size()); }

Sint64 memory_seek(SDL_RWops* stream, Sint64 offset, int whence) {
    Memory& memory = memory_of(stream);
    const Sint64 base = whence == RW_SEEK_SET   ? 0
                        : whence == RW_SEEK_CUR ? static_cast<Sint64>(memory.position)
                                                : static_cast<Sint64>(memory.bytes.size());
    // SDL_SetError returns -1, which is also a seek's failure value; the position stays as it was.
    if (base + offset < 0) return SDL_SetError("seek before the start of the picture");
    // A position past the end is accepted: the next write's resize fills the gap with zeros.
    memory.position = static_cast<std::size_t>(base + offset);
    return base + offset;
}

// The stream is for writing only, so a read reports no objects.
std::size_t memory_read(SDL_RWops*, void*, std::size_t, std::size_t) { return 0; }

std::size_t memory_write(SDL_RWops* stream, const void* data, std::size_t size, std::size_t count) {
    Memory& memory = memory_of(stream);
    const std::size_t length = size * count;
    // Grows only past the end, so a write after a seek back replaces bytes: with 10 bytes held, 4
    // written at position 4 leave 10.
    if (memory.bytes.size() < memory.position + length) memory.bytes.resize(memory.position + length);
    std::memcpy(memory.bytes.data() + memory.position, data, length);
    memory.position += length;
    // SDL expects the number of objects written, not of bytes.
    return count;
}

// Nothing to release here: encode_png owns both the Memory and the stream.
int memory_close(SDL_RWops*) { return 0; }

struct FreeSurface {
    void operator()(SDL_Surface* surface) const noexcept { SDL_FreeSurface(surface); }
};
// SDL_FreeRW frees just the structure from SDL_AllocRW and does not call `close`.
struct FreeStream {
    void operator()(SDL_RWops* stream) const noexcept { SDL_FreeRW(stream); }
};

}  // namespace

std::string encode_png(const platform::Frame& frame) {
    // A copy of the offscreen surface, alpha and all, in its own format.
    std::vector<std::uint32_t> pixels = platform::surface_pixels(frame);
    // The surface borrows the pixels without copying them, so `pixels` is declared first and
    // outlives it. The pitch is in bytes, four to a pixel.
    const std::unique_ptr<SDL_Surface, FreeSurface> surface(SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), frame.width(), frame.height(), 32, frame.width() * 4, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) throw platform::Error(std::string("cannot make a picture of the frame: ") + SDL_GetError());
    Memory memory;
    const std::unique_ptr<SDL_RWops, FreeStream> stream(SDL_AllocRW());
    if (!stream) throw platform::Error(std::string("cannot make a picture of the frame: ") + SDL_GetError());
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->size = memory_size;
    stream->seek = memory_seek;
    stream->read = memory_read;
    stream->write = memory_write;
    stream->close = memory_close;
    stream->hidden.unknown.data1 = &memory;
    // The 0 tells SDL_image not to close the stream, which FreeStream frees on return or throw.
    if (IMG_SavePNG_RW(surface.get(), stream.get(), 0) != 0) {
        throw platform::Error(std::string("cannot make a PNG of the frame: ") + IMG_GetError());
    }
    // A member of a local is not moved implicitly, so without std::move the whole picture would be
    // copied.
    return std::move(memory.bytes);
}

}  // namespace replay
