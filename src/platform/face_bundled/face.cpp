// SPDX-License-Identifier: MIT
// The face of a port that ships its own font file (the browser's page, the
// Windows zip): nothing to start ahead of SDL, only the file to find where
// the port keeps it (detail::bundled_face_folder, in the port's face.cpp).
#include "platform/native.hpp"

namespace platform {

namespace {
constexpr const char* BUNDLED_FACE = "DejaVuSans-Bold.ttf";
}

struct detail::FaceLookupState {};
void detail::Release::operator()(FaceLookupState* lookup) const noexcept { delete lookup; }
FaceLookup::FaceLookup() = default;

std::string FaceLookup::file() {
    const std::string file = detail::bundled_face_folder() + BUNDLED_FACE;
    // Opening it here, rather than leaving it to the font, names the file that
    // is missing in the one line a player sees.
    const detail::LibraryPtr<SDL_RWops, detail::close_stream> probe(SDL_RWFromFile(file.c_str(), "rb"));
    if (!probe) throw Error("no usable font: " + file + " is missing");
    return file;
}

}  // namespace platform
