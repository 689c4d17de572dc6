// SPDX-License-Identifier: MIT
// Where the face comes from on a Unix desktop with fontconfig: the
// system's best match for a sans-serif bold face.
//
// fontconfig reads its configuration and scans the font folders with no
// bound of its own: a FONTCONFIG_FILE of /dev/zero is read for ever, one
// that is a fifo waits for ever, and the program waiting on it cannot be
// stopped. So the look-up runs in a process of its own with a bound of memory
// and of time, its messages kept off the terminal, and the program waits for
// its answer, or for a signal, which ends the wait at once.
//
// That process is fontconfig's own fc-match, not a forked copy of the
// program: by now the program may have threads (SDL's timer), and a forked
// copy of a threaded program may make only async-signal-safe calls until it
// executes another, since a lock another thread held at the fork stays held
// for ever (a sanitizer's allocator did exactly that). Between the fork and
// the exec below there are only such calls.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/unix/face.hpp"
#include "platform/platform.hpp"

namespace platform {

namespace {

// Address space the look-up may take: fc-match itself and fontconfig's
// caches, mapped files of a few megabytes, need a small part of it.
constexpr rlim_t LOOKUP_MEMORY = rlim_t{256} << 20;
// A look-up from the system's caches takes milliseconds, and one that must
// scan a folder of fonts without a cache a second or two.
constexpr int LOOKUP_SECONDS = 10;
// A path, or a message: more is not an answer.
constexpr std::size_t MAX_ANSWER = 8192;

// fontconfig's command-line matcher, by its full path: what PATH says must
// not choose the program that names the game's font.
constexpr const char* FC_MATCH = "/usr/bin/fc-match";
// The exit status of a child that could not run fc-match at all.
constexpr int NOT_RUN = 127;

// The child: signals back to their default action (a Ctrl+C meant for the
// program ends it too), bounds of its own, its messages to /dev/null, and
// fc-match printing the best sans-serif bold face's file on the pipe.
[[noreturn]] void match_in_child(int answer_fd) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGINT, &plain, nullptr);
    ::sigaction(SIGTERM, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const struct rlimit bound {LOOKUP_MEMORY, LOOKUP_MEMORY};
    ::setrlimit(RLIMIT_AS, &bound);
    ::alarm(LOOKUP_SECONDS + 5);  // should the program itself be gone
    if (const int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0) ::dup2(quiet, 2);
    ::dup2(answer_fd, 1);
    char format[] = "--format=%{file}";
    char pattern[] = "sans-serif:bold";
    char program[] = "fc-match";
    char* const arguments[] = {program, format, pattern, nullptr};
    ::execv(FC_MATCH, arguments);
    ::_exit(NOT_RUN);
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

std::string detail::no_face_because(int status, const std::string& answer) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == NOT_RUN) {
        return std::string("cannot run ") + FC_MATCH + " (is fontconfig installed?)";
    }
    // A look-up that failed says how, with no guess at why: the answer of a
    // child that did not succeed is not trusted, whatever it printed.
    const std::string failed = std::string("the font look-up ended without an answer: ") + FC_MATCH;
    if (WIFSIGNALED(status)) {
        return failed + " was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
               ::strsignal(WTERMSIG(status)) + ")";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return failed + " exited with status " + std::to_string(WEXITSTATUS(status));
    }
    if (answer.empty()) return "fontconfig found no sans-serif bold face";
    return "";
}

// The child and the read end of its pipe, or why it could not be started.
struct detail::FaceLookupState {
    pid_t child = -1;
    int answer_fd = -1;
    std::string fault;
};

// Unanswered, the look-up is given up: the child ended, its status taken.
void detail::Release::operator()(FaceLookupState* lookup) const noexcept {
    if (lookup->answer_fd >= 0) ::close(lookup->answer_fd);
    if (lookup->child > 0) {
        ::kill(lookup->child, SIGKILL);
        while (::waitpid(lookup->child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    delete lookup;
}

FaceLookup::FaceLookup() : state_(new detail::FaceLookupState) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        state_->fault = std::string("cannot start the font look-up: ") + std::strerror(errno);
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) match_in_child(ends[1]);
    const int fork_error = errno;
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        state_->fault = std::string("cannot start the font look-up: ") + std::strerror(fork_error);
        return;
    }
    state_->child = child;
    state_->answer_fd = ends[0];
}

std::string FaceLookup::file() {
    detail::FaceLookupState& lookup = *state_;
    if (lookup.fault.empty() && lookup.child <= 0) throw Error("the font look-up was answered already");
    std::string answer;
    std::string fault = lookup.fault;
    if (lookup.child > 0) {
        fault = read_answer(lookup.answer_fd, answer);
        ::close(lookup.answer_fd);
        lookup.answer_fd = -1;
        if (!fault.empty()) ::kill(lookup.child, SIGKILL);  // it is given up
        int status = 0;
        while (::waitpid(lookup.child, &status, 0) < 0 && errno == EINTR) {
        }
        lookup.child = -1;
        if (fault.empty()) fault = detail::no_face_because(status, answer);
    }
    if (!fault.empty()) throw Error("no usable font: " + fault);
    return answer;
}

}  // namespace platform
