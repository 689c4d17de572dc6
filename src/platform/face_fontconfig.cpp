// SPDX-License-Identifier: MIT
// Where the face comes from on a desktop system with fontconfig: the
// system's best match for a sans-serif bold face.
//
// fontconfig reads its configuration and scans the font folders with no
// bound of its own: a FONTCONFIG_FILE of /dev/zero is read for ever, one
// that is a fifo waits for ever, and the program waiting on it cannot be
// stopped. So the look-up runs in a child process with a bound of memory and
// of time, its own messages kept off the terminal, and the program waits for
// its answer, or for a signal, which ends the wait at once.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/platform.hpp"

namespace platform {

namespace {

// Address space the look-up may take beyond what the program holds when it
// starts: fontconfig's caches are mapped files of a few megabytes.
constexpr rlim_t LOOKUP_MEMORY = rlim_t{256} << 20;
// A look-up from the system's caches takes milliseconds, and one that must
// scan a folder of fonts without a cache a second or two.
constexpr int LOOKUP_SECONDS = 10;
// A path, or a message: more is not an answer.
constexpr std::size_t MAX_ANSWER = 8192;

std::string look_up_face() {
    // A configuration of our own, destroyed after the look-up, so nothing of
    // fontconfig stays allocated.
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

// The address space the process holds now, from /proc where there is one.
rlim_t address_space_in_use() {
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    return read ? static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// The child: signals back to their default action (a Ctrl+C meant for the
// program ends it too), bounds of its own, fontconfig's messages to
// /dev/null, and the answer written as '+' and a path or '-' and a message.
[[noreturn]] void answer_in_child(int answer_fd) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGINT, &plain, nullptr);
    ::sigaction(SIGTERM, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (const rlim_t in_use = address_space_in_use(); in_use != 0) {
        const struct rlimit bound {in_use + LOOKUP_MEMORY, in_use + LOOKUP_MEMORY};
        ::setrlimit(RLIMIT_AS, &bound);
    }
    ::alarm(LOOKUP_SECONDS + 5);  // should the program itself be gone
    if (const int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0) ::dup2(quiet, 2);
    std::string answer;
    try {
        answer = "+" + look_up_face();
    } catch (const std::exception& error) {
        answer = std::string("-") + error.what();
    }
    std::string_view left = answer;
    while (!left.empty()) {
        const ssize_t written = ::write(answer_fd, left.data(), left.size());
        if (written <= 0) break;
        left.remove_prefix(static_cast<std::size_t>(written));
    }
    ::_exit(0);
}

// Reads the child's whole answer. Returns "" or why there is none.
std::string read_answer(int fd, std::string& answer) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(LOOKUP_SECONDS);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return "fontconfig gave no answer within " + std::to_string(LOOKUP_SECONDS) +
                   " s (is FONTCONFIG_FILE a configuration?)";
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready == 0) continue;
        char chunk[4096];
        const ssize_t got = ready < 0 ? -1 : ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) return "the font look-up was cut short by a signal";
        if (got < 0) return std::string("cannot read the font look-up's answer: ") + std::strerror(errno);
        if (got == 0) return "";
        answer.append(chunk, static_cast<std::size_t>(got));
        if (answer.size() > MAX_ANSWER) return "the font look-up's answer is too long";
    }
}

}  // namespace

std::string default_face_file() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw Error(std::string("no usable font: cannot start the font look-up: ") + std::strerror(errno));
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        answer_in_child(ends[1]);
    }
    const int fork_error = errno;
    ::close(ends[1]);
    std::string answer;
    const std::string fault = child < 0 ? std::string("cannot start the font look-up: ") +
                                              std::strerror(fork_error)
                                        : read_answer(ends[0], answer);
    ::close(ends[0]);
    int status = 0;
    if (child > 0) {
        ::kill(child, SIGKILL);  // it has answered, or it is given up
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!fault.empty()) throw Error("no usable font: " + fault);
    if (answer.size() > 1 && answer.front() == '+') return answer.substr(1);
    if (answer.size() > 1 && answer.front() == '-') throw Error(answer.substr(1));
    throw Error("no usable font: the font look-up ended without an answer (out of memory?)");
}

}  // namespace platform
