// SPDX-License-Identifier: MIT
// The game's only window onto SDL2, SDL2_ttf and fontconfig.
//
// Contract (everything above this layer relies on exactly this):
//  - `Platform` initialises the libraries and shuts them down when it goes away;
//    create it before any frame or font.
//  - `Frame` is the drawing target: the real window, or an 800 x 600 offscreen
//    surface whose pixels can be read. Both draw with the same code, at the
//    frame's own size; a window of another size shows the frame scaled to
//    fit, centred between black bars (scaling.hpp). A window is sent only
//    what changed since the frame it shows; one larger than any screen keeps
//    the game running (window_output.hpp).
//  - Real-number rectangles become pixels by flooring each edge (see `pixel_span`).
//  - `tick_count` is whole milliseconds since initialisation, never decreasing;
//    a frame reads the time through a `Clock`: the tick count, or a set reading.
//  - `poll_events` returns quit, first-press key-down and focus-lost events,
//    oldest first. F11 and Alt+Enter toggle the window's full screen there
//    and then, and never reach the game.
//  - `sample_keys` is a snapshot of the held keys, asked by key code.
//  - Game controllers, connected at any time, give the same key-downs and held
//    keys as the keyboard (gamepad.hpp); the window backend starts them.
//  - Every failure throws `platform::Error` with one line naming what failed.
// No SDL header is included here, so nothing above this layer sees SDL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The libraries' objects as types of our own, completed only inside this
// layer, so that owning them needs no SDL header; `Release` frees each.
namespace detail {
struct Canvas;    // a frame's window or surface, its renderer and its text cache
struct FontFace;  // an open font file at one size
struct Texture;   // a picture held by a frame's renderer
struct FaceLookupState;  // a port's face look-up under way (its face.cpp)
struct CanvasOf;  // how the tests' hooks (hooks.hpp) reach a frame's canvas
struct Release {
    void operator()(Canvas* canvas) const noexcept;
    void operator()(FontFace* face) const noexcept;
    void operator()(Texture* texture) const noexcept;
    void operator()(FaceLookupState* lookup) const noexcept;
};
template <class T>
using Owned = std::unique_ptr<T, Release>;
}  // namespace detail

// ---------------------------------------------------------------------------
// Video (video.cpp): the libraries, the frame, drawing and reading pixels.

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(Color, Color) = default;
};

// How a real-number rectangle edge pair becomes whole pixel columns (or rows):
// both edges are floored, so the box covers [floor(start), floor(start + size)).
// A whole-number size keeps its exact pixel count wherever it starts.
struct PixelSpan {
    int start;
    int size;
};
PixelSpan pixel_span(double start, double size);

enum class Backend { window, headless, offscreen };

class Platform {
public:
    // `window` needs a display; `headless` initialises only what offscreen
    // frames, text, events and the clock need; `offscreen` only what
    // offscreen frames and text need (no SDL subsystem at all: no events, no
    // clock, no session-bus connection). Only `window`, the game, lets SDL
    // turn SIGINT and SIGTERM into quit events; elsewhere they keep their
    // usual effect, since nothing would read those events. With `window`,
    // every window's class (X11) and app id (Wayland) is `app_id`, whatever
    // the executable is called, so that desktops match the window to the
    // menu entry of that desktop id; a class set in SDL's environment
    // variables wins.
    explicit Platform(Backend backend, std::string_view app_id = {});
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
};

class Font;
class TextImage;

class Frame {
public:
    static Frame open_window(int width, int height, const std::string& caption);
    static Frame offscreen(int width, int height);

    void clear();
    void present();
    void fill_rect(Color color, double x, double y, double w, double h);
    // A border of `line_width` pixels lying inside the rectangle.
    void outline_rect(Color color, int x, int y, int w, int h, int line_width);
    // A black w x h area at `alpha` blended over what is already drawn.
    void translucent_panel(int w, int h, std::uint8_t alpha, int x, int y);
    TextImage render_text(const Font& font, std::string_view text, Color color);
    // The same image, kept from frame to frame while it is drawn in each:
    // `clear` drops every image the frame before it did not ask for. The
    // pixels are those of `render_text`; only the work of making them again
    // is saved. With the cache off, every call renders anew.
    const TextImage& text_image(const Font& font, std::string_view text, Color color);
    void draw_text(const TextImage& image, int x, int y);
    // The real window only: the picture of an offscreen frame becomes the
    // window's icon, which task switchers and docks show.
    void set_icon(const Frame& picture);

    int width() const { return width_; }
    int height() const { return height_; }

private:
    friend struct detail::CanvasOf;
    Frame(detail::Owned<detail::Canvas> canvas, int width, int height);
    // A window's frame: makes the renderer anew for the window's drawable.
    void retarget();
    detail::Owned<detail::Canvas> canvas_;
    int width_ = 0;
    int height_ = 0;
};

// ---------------------------------------------------------------------------
// Text (text.cpp): fonts, rendered texts, the frame's text cache, fontconfig.

// A face file read whole, once. Each font opened from it parses the face in
// memory: one opened from the path seeks and reads the file again for every
// glyph it loads, which was most of what fitting the fonts cost at start-up.
// A file that cannot be opened fails here, with the message a font would give.
class FaceFile {
public:
    explicit FaceFile(const std::string& path);
    const std::string& path() const { return path_; }

private:
    friend class Font;
    std::string path_;
    // Empty for a file not worth holding (empty, a device, larger than any
    // face): each font opens that one from its path, as SDL_ttf does.
    std::shared_ptr<const std::vector<unsigned char>> bytes_;
};

class Font {
public:
    Font(const FaceFile& face, int pixel_size);
    // A font of its own file (read for this font alone).
    Font(const std::string& file, int pixel_size);

    // Width and height of the text as it would be rendered; 0 wide when empty.
    std::pair<int, int> measure(std::string_view text) const;
    // Why the text cannot be drawn in this font, or "" when it can: it must
    // be UTF-8 without control characters, every character must be in the
    // face, and a text that is not empty must be more than 0 pixels wide.
    // `Frame::render_text` refuses by the same rule.
    std::string cannot_draw(std::string_view text) const;
    int pixel_size() const { return pixel_size_; }

private:
    friend class Frame;
    detail::Owned<detail::FontFace> face_;
    int pixel_size_ = 0;
    std::uint64_t id_ = 0;  // tells fonts apart in the text cache, whatever their address
};

// The code point of the UTF-8 sequence at `text[at]` and its length in bytes,
// or a length of 0 when the bytes there are not a well-formed sequence.
std::pair<char32_t, std::size_t> utf8_at(std::string_view text, std::size_t at);

// Path of the face the game draws with: on a Unix desktop fontconfig's best
// match for a sans-serif bold face (unix/face.cpp); where the game ships its
// own, the file beside the program (windows/face.cpp) or the page's preloaded
// file (web/face.cpp).
std::string default_face_file();

// The same look-up, started when made and answered by `file`, so that a
// look-up that takes its time (fontconfig's runs in a process of its own)
// can run while SDL opens the display. Made and dropped unanswered, it ends
// the look-up and waits for nothing.
class FaceLookup {
public:
    FaceLookup();
    // The face's path; throws the look-up's failure. Once only.
    std::string file();

private:
    detail::Owned<detail::FaceLookupState> state_;
};

// A rendered text, antialiased on a transparent ground, ready to place.
class TextImage {
public:
    int width() const { return width_; }
    int height() const { return height_; }

private:
    friend class Frame;
    // Shared with a window frame that has yet to draw it (its present draws
    // the recorded calls), so that an image let go before then stays valid.
    std::shared_ptr<detail::Texture> texture_;
    // The font, colour and text it was made from: two images of the same
    // content have the same pixels, which lets a window compare its frames'
    // texts without their pixels.
    std::string content_;
    int width_ = 0;
    int height_ = 0;
};

// ---------------------------------------------------------------------------
// Input (input.cpp): key codes and names, the held keys, events.

// Key codes carry SDL's own values (checked against SDL's headers in the
// implementation), so they can be constexpr tables without including SDL.
using KeyCode = std::int32_t;
namespace keys {
constexpr KeyCode scancode_key(int scancode) { return scancode | (1 << 30); }
constexpr KeyCode ESCAPE = 27;
constexpr KeyCode SPACE = ' ';
constexpr KeyCode NUM_1 = '1';
constexpr KeyCode NUM_2 = '2';
constexpr KeyCode NUM_3 = '3';
constexpr KeyCode A = 'a';
constexpr KeyCode B = 'b';
constexpr KeyCode D = 'd';
constexpr KeyCode P = 'p';
constexpr KeyCode R = 'r';
constexpr KeyCode S = 's';
constexpr KeyCode W = 'w';
constexpr KeyCode X = 'x';
constexpr KeyCode RIGHT = scancode_key(79);
constexpr KeyCode LEFT = scancode_key(80);
constexpr KeyCode DOWN = scancode_key(81);
constexpr KeyCode UP = scancode_key(82);
// The window's own keys (full screen), which `poll_events` keeps to itself.
constexpr KeyCode F11 = scancode_key(68);
constexpr KeyCode RETURN = '\r';
}  // namespace keys

// The held keys of one moment. Built from the keyboard and the controllers by
// `sample_keys`, or directly by tests and the scenario runner.
struct KeySnapshot {
    std::vector<KeyCode> held;
    bool is_held(KeyCode key) const;
};

// `focus_lost`: the window stopped receiving the keyboard (the player
// switched to another window).
struct Event {
    enum class Kind { quit, key_down, focus_lost };
    Kind kind = Kind::quit;
    KeyCode key = 0;
    friend bool operator==(const Event&, const Event&) = default;
};

std::vector<Event> poll_events();
KeySnapshot sample_keys();

// ---------------------------------------------------------------------------
// Clock (clock.cpp): the tick count, the frame limiter and the frame schedule.

// Milliseconds since initialisation.
std::uint64_t tick_count();

// Where a frame reads the time when something happens within it (a hit is
// timed as it is taken, not at the frame's start). The game reads the tick
// count; tests and the replay tool give every reading the frame's own time,
// so that a frame is a function of its inputs.
class Clock {
public:
    virtual std::uint64_t now() const = 0;

protected:
    ~Clock() = default;
};

class TickClock final : public Clock {
public:
    std::uint64_t now() const override { return tick_count(); }
};

// Answers whatever it was last set to.
class FixedClock final : public Clock {
public:
    explicit FixedClock(std::uint64_t reading = 0) : reading_(reading) {}
    void set(std::uint64_t reading) { reading_ = reading; }
    std::uint64_t now() const override { return reading_; }

private:
    std::uint64_t reading_;
};

// The monotonic clock and the sleep that the frame limiter runs on: the
// system's for the game, a scripted one for the limiter's tests.
class LimiterClock {
public:
    virtual ~LimiterClock() = default;
    virtual std::int64_t now_ns() = 0;
    // Returns once the clock reads `deadline_ns` (an absolute time) or later.
    virtual void sleep_until_ns(std::int64_t deadline_ns) = 0;
};
LimiterClock& system_limiter_clock();

// Sleeps until an absolute deadline one period after the previous one, so the
// average rate is exact. A frame that ran late starts a fresh deadline from
// now instead of hurrying the frames after it. Each wait reads the clock once
// and sleeps at most once: it never spins. (Windows' clock sleeps on a timer
// to a millisecond short of the deadline and yields the processor for the
// rest, windows/clock.cpp: its timers wake a tick late.)
class FrameLimiter {
public:
    explicit FrameLimiter(int fps, LimiterClock& clock = system_limiter_clock());
    void wait();

private:
    LimiterClock* clock_;
    std::int64_t period_ns_;
    std::int64_t deadline_ns_ = 0;
};

// The same absolute schedule where the loop is called back instead of
// sleeping (a browser's animation callbacks: at the display's rate, 60, 120
// or 144 a second, or unbounded): a frame is due when its deadline, one
// period after the previous one, has come, and then the deadline moves on by
// a period. A callback up to a quarter period early counts as on time, so a
// display at the game's rate runs a frame at every callback despite jitter;
// the schedule stays absolute, so the average rate is exact however often the
// callbacks come. A frame so late that the next deadline has passed too starts
// a fresh deadline from now instead of hurrying the frames after it.
class FrameSchedule {
public:
    FrameSchedule(int fps, std::int64_t start_ns);
    // Whether a frame runs at `now_ns`; if so, the next deadline is set.
    bool due(std::int64_t now_ns);

private:
    std::int64_t period_ns_;
    std::int64_t deadline_ns_;
};

// ---------------------------------------------------------------------------
// The executable's loop (loop_*.cpp) and its failure line (report_*.cpp).

// Calls `frame` at up to `fps` frames a second, on an absolute schedule,
// until it returns false. Natively the call returns then, having slept
// between frames (`FrameLimiter`). In a browser it returns at once: the
// page's animation callbacks drive the frames, a frame runs only when its
// deadline has come, and `frame` is destroyed after its last call. Either way
// `frame` owns what the frames need and must not throw.
void run_frames(int fps, std::function<bool()> frame);

// Shows a start-up or play failure where the player will see it: stderr on a
// desktop, and wherever else the platform has (a browser's page, a message
// box when a Windows game was started without a console).
void report_failure(const std::string& line);

}  // namespace platform
