// SPDX-License-Identifier: MIT
// Where the face comes from on a desktop system with fontconfig: the
// system's best match for a sans-serif bold face.
#include <fontconfig/fontconfig.h>

#include <memory>

#include "platform/platform.hpp"

namespace platform {

std::string default_face_file() {
    // A configuration of our own, destroyed after the look-up, so nothing of
    // fontconfig stays allocated for the rest of the run.
    using ConfigPtr = std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)>;
    ConfigPtr config(FcInitLoadConfigAndFonts(), &FcConfigDestroy);
    if (!config) throw Error("no usable font: cannot load the fontconfig configuration");
    using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
    PatternPtr wanted(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:bold")),
                      &FcPatternDestroy);
    if (!wanted) throw Error("no usable font: fontconfig cannot describe a sans-serif bold face");
    FcConfigSubstitute(config.get(), wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(config.get(), wanted.get(), &result), &FcPatternDestroy);
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
        file == nullptr) {
        throw Error("no usable font: fontconfig found no sans-serif bold face");
    }
    return reinterpret_cast<const char*>(file);
}

}  // namespace platform
