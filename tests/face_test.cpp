// SPDX-License-Identifier: MIT
// The desktop's face look-up through fontconfig's fc-match: the face it finds
// in a folder of fonts of our own, and the reason it gives for each way a
// look-up can end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/unix/face.hpp"
#include "platform/platform.hpp"
#include "support/private_dir.hpp"

namespace {

namespace fs = std::filesystem;

// DejaVu Sans in its regular and bold faces, as fonts-dejavu-core installs them.
const fs::path DEJAVU = "/usr/share/fonts/truetype/dejavu";

// FONTCONFIG_FILE set while this lives, and given back after.
class ConfigFile {
public:
    explicit ConfigFile(const fs::path& file) {
        if (const char* value = std::getenv("FONTCONFIG_FILE")) saved_ = value;
        ::setenv("FONTCONFIG_FILE", file.c_str(), 1);
    }
    ~ConfigFile() {
        if (saved_) {
            ::setenv("FONTCONFIG_FILE", saved_->c_str(), 1);
        } else {
            ::unsetenv("FONTCONFIG_FILE");
        }
    }
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

private:
    std::optional<std::string> saved_;
};

// A folder holding one family's regular face and its bold one: the look-up
// must choose the bold, which the game's pictures are drawn with.
TEST(FaceLookUp, ChoosesTheBoldFaceOfTheFamily) {
    const support::PrivateDir dir("face_test-");
    const fs::path fonts = dir.path() / "fonts";
    fs::create_directory(fonts);
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        fs::copy_file(DEJAVU / face, fonts / face);
    }
    const fs::path config = dir.path() / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << fonts.string()
                          << "</dir><cachedir>" << (dir.path() / "cache").string()
                          << "</cachedir></fontconfig>\n";
    const ConfigFile using_it(config);
    EXPECT_EQ(platform::default_face_file(), (fonts / "DejaVuSans-Bold.ttf").string());
}

// The game starts the look-up before SDL opens the display. A look-up
// dropped unanswered (the display could not be opened) must end its child
// and take its status, even one that would read for ever: no child is left,
// running or a zombie. One answered gives its answer once.
TEST(FaceLookUp, DroppedUnansweredLeavesNoChildAndAnswersOnce) {
    {
        const ConfigFile endless("/dev/zero");
        const platform::FaceLookup lookup;
    }
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "a child of the look-up is left";

    platform::FaceLookup lookup;
    EXPECT_EQ(lookup.file(), platform::default_face_file());
    EXPECT_THROW(lookup.file(), platform::Error);
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

struct ReasonCase {
    const char* name;
    int status;  // as waitpid gives it
    const char* answer;
    const char* reason;  // a part of the reason; "" for a face found
};

const ReasonCase REASON_CASES[] = {
    {"a_face", W_EXITCODE(0, 0), "/fonts/face.ttf", ""},
    {"no_face", W_EXITCODE(0, 0), "", "found no sans-serif bold face"},
    {"not_run", W_EXITCODE(127, 0), "", "cannot run /usr/bin/fc-match"},
    // fc-match failed, whatever it printed first: no path to trust.
    {"failed_with_an_answer", W_EXITCODE(1, 0), "/fonts/face.ttf",
     "ended without an answer: /usr/bin/fc-match exited with status 1"},
    {"failed_without_one", W_EXITCODE(3, 0), "", "ended without an answer: /usr/bin/fc-match exited with status 3"},
    // How it ended, with no guess at why.
    {"killed", W_EXITCODE(0, SIGKILL), "/fonts/fa",
     "ended without an answer: /usr/bin/fc-match was ended by signal 9 (Killed)"},
    {"crashed", W_EXITCODE(0, SIGSEGV), "", "/usr/bin/fc-match was ended by signal 11 (Segmentation fault)"},
};

class FaceReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(FaceReasonTest, NamesWhyNoFaceCame) {
    const ReasonCase& c = GetParam();
    const std::string reason = platform::detail::no_face_because(c.status, c.answer);
    if (*c.reason == '\0') {
        EXPECT_EQ(reason, "");
    } else {
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, FaceReasonTest, ::testing::ValuesIn(REASON_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
