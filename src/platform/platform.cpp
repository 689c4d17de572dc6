/*
 * Wraps SDL, SDL_ttf, SDL_image and fontconfig in objects that own the library handles, and turns
 * library failures into Error. A Platform starts the libraries first and must outlive the fonts
 * and frames, whose destructors call into them. A frame begins with clear, which also ages the
 * text cache, then takes rectangles and text through one renderer and ends with present; the
 * readers of offscreen frames flush that renderer before touching the surface. Input runs through
 * SDL's queue: poll_events drains it, which also refreshes the key state that sample_keys reads.
 * FrameLimiter paces on the monotonic clock, so a manual tick count does not affect it.
 */
#include "platform/platform.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <deque>
#include <unordered_map>
#include <utility>

namespace platform {

// Key codes pass between SDL and the game without conversion, so a constant that differed from
// SDL's would silently match the wrong key; these checks stop the build instead.
static_assert(keys::ESCAPE == SDLK_ESCAPE);
static_assert(keys::SPACE == SDLK_SPACE);
static_assert(keys::NUM_1 == SDLK_1 && keys::NUM_2 == SDLK_2 && keys::NUM_3 == SDLK_3);
static_assert(keys::A == SDLK_a && keys::B == SDLK_b && keys::D == SDLK_d);
static_assert(keys::P == SDLK_p && keys::R == SDLK_r && keys::S == SDLK_s);
static_assert(keys::W == SDLK_w && keys::X == SDLK_x);
static_assert(keys::UP == SDLK_UP && keys::DOWN == SDLK_DOWN);
static_assert(keys::LEFT == SDLK_LEFT && keys::RIGHT == SDLK_RIGHT);
static_assert(keys::KEYPAD_1 == SDLK_KP_1);

namespace {

// Copied into a string at once, because SDL overwrites its error buffer at the next failure.
std::string sdl_reason() { return SDL_GetError(); }

[[noreturn]] void fail(const std::string& what) { throw Error(what + ": " + sdl_reason()); }

// While set, tick_count answers this instead of SDL's clock. Presence is what counts, so a manual
// reading of 0 is honoured too.
std::optional<std::uint64_t> manual_ticks;

// These casts are unchecked: each must be given a handle of its own kind. Null stays null.
SDL_Renderer* as_renderer(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Surface* as_surface(void* p) { return static_cast<SDL_Surface*>(p); }
TTF_Font* as_font(void* p) { return static_cast<TTF_Font*>(p); }

// A variable set to the empty string counts as not set, so DISPLAY="" is treated like no display
// at all.
bool env_set(const char* name) {
    const char* value = SDL_getenv(name);
    return value != nullptr && *value != '\0';
}

// Without any display named there is nothing to connect to; saying so here
// keeps the window system's own libraries from printing their complaints.
void require_named_display() {
    if (env_set("SDL_VIDEODRIVER")) return;
    if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) {
        throw Error("no display available: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    // On X alone, probing Wayland first only adds noise on stderr.
    if (!env_set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

// SDL 2 quietly falls back to an invisible driver when no display can be
// opened; a game nobody can see must fail instead, unless that was asked for.
void require_visible_driver() {
    if (env_set("SDL_VIDEODRIVER")) return;
    const char* got = SDL_GetCurrentVideoDriver();
    // Copied before SDL_Quit below, since the name belongs to the driver that call shuts down and
    // the message still needs it.
    const std::string driver = got ? got : "";
    if (driver.empty() || driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        SDL_Quit();
        throw Error("no display available: SDL found only the '" + driver +
                    "' video driver (is DISPLAY or WAYLAND_DISPLAY set?)");
    }
}

std::int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The seconds are widened to 64 bits before the multiplication, which would overflow 32 bits
    // from the third second on.
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// The deadline is an absolute monotonic time, so a sleep cut short by a signal resumes with the
// same ts and does not grow longer. A deadline of 2'500'000'000 becomes 2 s and 500'000'000 ns,
// which keeps tv_nsec below one second as the call requires.
void sleep_until_ns(std::int64_t deadline) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace

std::optional<KeyCode> key_from_name(const std::string& name) {
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key == SDLK_UNKNOWN) return std::nullopt;
    return key;
}

std::string key_name(KeyCode key) { return SDL_GetKeyName(key); }

bool KeySnapshot::is_held(KeyCode key) const {
    return std::find(held.begin(), held.end(), key) != held.end();
}

// The size is the difference of the two floored edges, not the rounded size, so boxes that share
// an edge neither overlap nor leave a gap. Start 10.2 with size 2.5 gives 10 to 12, 2 pixels;
// start 10.6 gives 10 to 13, 3 pixels. Floor also keeps negative starts even: -0.5 with size 1
// covers the single pixel -1, where a plain cast would give none.
PixelSpan pixel_span(double start, double size) {
    const double first = std::floor(start);
    const double end = std::floor(start + size);
    return {static_cast<int>(first), static_cast<int>(end - first)};
}

Platform::Platform(Backend backend) {
    const Uint32 flags = backend == Backend::window
                             ? SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER
                             : SDL_INIT_EVENTS | SDL_INIT_TIMER;
    // Must come before SDL_Init, which chooses the video driver and reads the hint set in there.
    if (backend == Backend::window) require_named_display();
    if (SDL_Init(flags) != 0) {
        if (backend == Backend::window) fail("no display available: cannot initialise SDL video");
        fail("cannot initialise SDL");
    }
    // The driver is known only once SDL has started, so this check has to follow SDL_Init.
    if (backend == Backend::window) require_visible_driver();
    if (TTF_Init() != 0) {
        // The destructor does not run for a constructor that throws, so SDL is shut down here by
        // hand.
        SDL_Quit();
        throw Error(std::string("cannot initialise SDL_ttf: ") + TTF_GetError());
    }
}

Platform::~Platform() {
    // The reverse of the start-up order: SDL_ttf goes before the SDL it is built on.
    TTF_Quit();
    SDL_Quit();
}

std::uint64_t tick_count() { return manual_ticks ? *manual_ticks : SDL_GetTicks64(); }

void set_manual_ticks(std::optional<std::uint64_t> ticks) { manual_ticks = ticks; }

std::vector<Event> poll_events() {
    std::vector<Event> events;
    SDL_Event raw;
    // Runs until the queue is empty, so events of other kinds, key releases among them, are taken
    // off and dropped. Polling also pumps the system's input into SDL's key state; call this
    // before sample_keys to get a current snapshot.
    while (SDL_PollEvent(&raw) != 0) {
        if (raw.type == SDL_QUIT) {
            events.push_back({Event::Kind::quit, 0});
        } else if (raw.type == SDL_KEYDOWN && raw.key.repeat == 0) {
            // A held key's auto-repeat is dropped: one press, one key-down.
            events.push_back({Event::Kind::key_down, raw.key.keysym.sym});
        }
    }
    return events;
}

// The event takes the same path through the queue as a real press, so with repeat set it is
// dropped by poll_events. Pushing an event does not alter SDL's key state: sample_keys will not
// report this key as held.
void inject_key_down(KeyCode key, bool repeat) {
    SDL_Event raw{};
    raw.type = SDL_KEYDOWN;
    raw.key.state = SDL_PRESSED;
    raw.key.repeat = repeat ? 1 : 0;
    raw.key.keysym.sym = key;
    raw.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    if (SDL_PushEvent(&raw) < 0) fail("cannot queue a key event");
}

void inject_event(InjectedEvent kind) {
    SDL_Event raw{};
    switch (kind) {
    case InjectedEvent::quit: raw.type = SDL_QUIT; break;
    case InjectedEvent::key_up: raw.type = SDL_KEYUP; break;
    case InjectedEvent::mouse_motion: raw.type = SDL_MOUSEMOTION; break;
    }
    // Only a negative result is a failure; 0 means an event filter kept the event out.
    if (SDL_PushEvent(&raw) < 0) fail("cannot queue an event");
}

KeySnapshot sample_keys() {
    int count = 0;
    // The array belongs to SDL and is indexed by scancode, the key's position. Each held position
    // is turned into a key code under the current layout, so it can be compared with the codes in
    // events.
    const Uint8* state = SDL_GetKeyboardState(&count);
    KeySnapshot snapshot;
    for (int code = 0; code < count; ++code) {
        if (state[code] != 0) {
            snapshot.held.push_back(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(code)));
        }
    }
    return snapshot;
}

Font::Font(const std::string& file, int pixel_size) : pixel_size_(pixel_size) {
    static std::uint64_t fonts_made = 0;
    // Numbers start at 1 and are not reused, so a new font at a dead font's address cannot pick up
    // that font's cached texts.
    id_ = ++fonts_made;
    handle_ = TTF_OpenFont(file.c_str(), pixel_size);
    if (handle_ == nullptr) {
        throw Error("cannot open font '" + file + "': " + TTF_GetError());
    }
}

Font::~Font() {
    if (handle_ != nullptr) TTF_CloseFont(as_font(handle_));
}

// The source is left with no handle and id 0, which no opened font has; it may only be destroyed
// or assigned to.
Font::Font(Font&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      pixel_size_(other.pixel_size_),
      id_(std::exchange(other.id_, 0)) {}

// Swapping hands this font's old handle to the other one, whose destructor closes it; assigning a
// font to itself changes nothing.
Font& Font::operator=(Font&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(pixel_size_, other.pixel_size_);
    std::swap(id_, other.id_);
    return *this;
}

std::pair<int, int> Font::measure(std::string_view text) const {
    // The empty text still has the height of a line, so a layout does not collapse around it.
    if (text.empty()) return {0, TTF_FontHeight(as_font(handle_))};
    int w = 0;
    int h = 0;
    // SDL_ttf reads up to a terminating zero, which a string_view need not have.
    const std::string owned(text);
    if (TTF_SizeUTF8(as_font(handle_), owned.c_str(), &w, &h) != 0) {
        throw Error("cannot measure text: " + std::string(TTF_GetError()));
    }
    return {w, h};
}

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
    // Both substitutions have to precede the match: the first applies the configuration's rules to
    // the pattern, the second fills in what is still unspecified.
    FcConfigSubstitute(config.get(), wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(config.get(), wanted.get(), &result), &FcPatternDestroy);
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
        file == nullptr) {
        throw Error("no usable font: fontconfig found no sans-serif bold face");
    }
    // The path lies inside the matched pattern; the returned string copies it before that pattern
    // is destroyed.
    return reinterpret_cast<const char*>(file);
}

TextImage::~TextImage() {
    if (texture_ != nullptr) SDL_DestroyTexture(static_cast<SDL_Texture*>(texture_));
}

TextImage::TextImage(TextImage&& other) noexcept
    : texture_(std::exchange(other.texture_, nullptr)),
      width_(other.width_),
      height_(other.height_) {}

TextImage& TextImage::operator=(TextImage&& other) noexcept {
    std::swap(texture_, other.texture_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    return *this;
}

struct Frame::TextCache {
    struct Entry {
        TextImage image;
        bool used = true;
    };
    bool enabled = true;
    std::unordered_map<std::string, Entry> entries;
    std::deque<TextImage> uncached;  // a deque keeps earlier references valid

    // The id ends at the first colon and the colour is always three raw bytes, so different inputs
    // cannot give the same key. Font 7 in white with "GO" gives "7:", three bytes of 255, then
    // "GO". Zero bytes from dark colours are harmless in a std::string.
    static std::string key(std::uint64_t font_id, std::string_view text, Color color) {
        std::string k = std::to_string(font_id) + ':';
        k += static_cast<char>(color.r);
        k += static_cast<char>(color.g);
        k += static_cast<char>(color.b);
        k += text;
        return k;
    }

    // Keeps what the frame that just ended drew; forgets the rest.
    void start_frame() {
        // An entry lives through one clear after its last use: drawn in frame 1, it is kept and
        // unmarked at the second clear, and erased at the third unless frame 2 asked for it.
        uncached.clear();
        std::erase_if(entries, [](const auto& item) { return !item.second.used; });
        for (auto& item : entries) item.second.used = false;
    }
};

Frame::Frame() : texts_(std::make_unique<TextCache>()) {}

Frame Frame::open_window(int width, int height, const std::string& caption) {
    Frame frame;
    frame.width_ = width;
    frame.height_ = height;
    frame.window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (frame.window_ == nullptr) fail("cannot open the window");
    // Rectangles and text at 800 x 600 need no GPU: SDL's software renderer
    // on the window's own surface starts in a fraction of the time a GL
    // context takes, costs a fraction of the CPU and memory per frame, and
    // draws exactly the pixels of the offscreen frames the tests read.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    frame.renderer_ =
        SDL_CreateRenderer(static_cast<SDL_Window*>(frame.window_), -1, SDL_RENDERER_SOFTWARE);
    // A throw here still closes the window, because the local frame's destructor runs.
    if (frame.renderer_ == nullptr) fail("cannot create the renderer");
    return frame;
}

Frame Frame::offscreen(int width, int height) {
    Frame frame;
    frame.width_ = width;
    frame.height_ = height;
    frame.surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (frame.surface_ == nullptr) fail("cannot create the offscreen surface");
    // This renderer draws straight into the surface's memory, so the surface must outlive it.
    frame.renderer_ = SDL_CreateSoftwareRenderer(as_surface(frame.surface_));
    if (frame.renderer_ == nullptr) fail("cannot create the software renderer");
    return frame;
}

Frame::~Frame() {
    texts_.reset();  // its textures belong to the renderer
    if (renderer_ != nullptr) SDL_DestroyRenderer(as_renderer(renderer_));
    if (surface_ != nullptr) SDL_FreeSurface(as_surface(surface_));
    if (window_ != nullptr) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
}

// The source loses its text cache as well as its handles, so it can no longer be cleared or given
// text; only destroy it or assign to it.
Frame::Frame(Frame&& other) noexcept
    : texts_(std::move(other.texts_)),
      window_(std::exchange(other.window_, nullptr)),
      renderer_(std::exchange(other.renderer_, nullptr)),
      surface_(std::exchange(other.surface_, nullptr)),
      width_(other.width_),
      height_(other.height_) {}

Frame& Frame::operator=(Frame&& other) noexcept {
    std::swap(texts_, other.texts_);
    std::swap(window_, other.window_);
    std::swap(renderer_, other.renderer_);
    std::swap(surface_, other.surface_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    return *this;
}

void Frame::clear() {
    // References from text_image may end here, so ask for a frame's texts after its clear.
    texts_->start_frame();
    SDL_SetRenderDrawBlendMode(as_renderer(renderer_), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(as_renderer(renderer_), 0, 0, 0, 255);
    if (SDL_RenderClear(as_renderer(renderer_)) != 0) fail("cannot clear the frame");
}

void Frame::present() { SDL_RenderPresent(as_renderer(renderer_)); }

void Frame::fill_rect(Color color, double x, double y, double w, double h) {
    const PixelSpan across = pixel_span(x, w);
    const PixelSpan down = pixel_span(y, h);
    // A sliver can floor to nothing: x 10.2 with width 0.4 starts and ends at 10, and is not
    // drawn.
    if (across.size <= 0 || down.size <= 0) return;
    const SDL_Rect rect{across.start, down.start, across.size, down.size};
    // The blend mode stays on the renderer between calls, and translucent_panel leaves it on
    // blending, so it is set for each fill.
    SDL_SetRenderDrawBlendMode(as_renderer(renderer_), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(as_renderer(renderer_), color.r, color.g, color.b, 255);
    if (SDL_RenderFillRect(as_renderer(renderer_), &rect) != 0) fail("cannot draw a rectangle");
}

// The far strips start line_width inside the far edge: with x 10, w 100 and a line of 2, the right
// one covers columns 108 and 109. The corners are painted twice, which does not show because the
// fills are opaque.
void Frame::outline_rect(Color color, int x, int y, int w, int h, int line_width) {
    fill_rect(color, x, y, w, line_width);
    fill_rect(color, x, y + h - line_width, w, line_width);
    fill_rect(color, x, y, line_width, h);
    fill_rect(color, x + w - line_width, y, line_width, h);
}

// With black as the source, blending only darkens: alpha 128 over a channel of 200 leaves about
// 100.
void Frame::translucent_panel(int w, int h, std::uint8_t alpha, int x, int y) {
    const SDL_Rect rect{x, y, w, h};
    SDL_SetRenderDrawBlendMode(as_renderer(renderer_), SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(as_renderer(renderer_), 0, 0, 0, alpha);
    if (SDL_RenderFillRect(as_renderer(renderer_), &rect) != 0) fail("cannot draw a panel");
}

// The texture belongs to this frame's renderer, so the image must be drawn on this frame and
// destroyed before it.
TextImage Frame::render_text(const Font& font, std::string_view text, Color color) {
    TextImage image;
    if (text.empty()) {
        // SDL_ttf refuses an empty string; the empty text simply shows nothing.
        image.height_ = font.measure(text).second;
        return image;
    }
    const std::string owned(text);
    using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
    SurfacePtr surface(
        TTF_RenderUTF8_Blended(as_font(font.handle_), owned.c_str(), {color.r, color.g, color.b, 255}),
        &SDL_FreeSurface);
    if (!surface) throw Error("cannot render text '" + owned + "': " + TTF_GetError());
    image.texture_ = SDL_CreateTextureFromSurface(as_renderer(renderer_), surface.get());
    if (image.texture_ == nullptr) fail("cannot make a texture of text '" + owned + "'");
    image.width_ = surface->w;
    image.height_ = surface->h;
    return image;
}

const TextImage& Frame::text_image(const Font& font, std::string_view text, Color color) {
    TextCache& cache = *texts_;
    if (!cache.enabled) return cache.uncached.emplace_back(render_text(font, text, color));
    std::string key = TextCache::key(font.id_, text, color);
    auto place = cache.entries.find(key);
    if (place == cache.entries.end()) {
        // The text is rendered before anything is inserted, so a failure leaves no entry behind.
        // The returned reference survives later insertions, since an unordered_map does not move
        // its elements when it grows.
        place = cache.entries.emplace(std::move(key), TextCache::Entry{render_text(font, text, color)})
                    .first;
    }
    place->second.used = true;
    return place->second.image;
}

// Both stores are emptied whichever way the switch goes, which ends every reference text_image has
// given out.
void Frame::set_text_cache(bool enabled) {
    texts_->enabled = enabled;
    texts_->entries.clear();
    texts_->uncached.clear();
}

void Frame::draw_text(const TextImage& image, int x, int y) {
    if (image.texture_ == nullptr) return;
    const SDL_Rect dst{x, y, image.width_, image.height_};
    if (SDL_RenderCopy(as_renderer(renderer_), static_cast<SDL_Texture*>(image.texture_), nullptr,
                       &dst) != 0) {
        fail("cannot draw text");
    }
}

namespace {

Color surface_pixel(const SDL_Surface* surface, int x, int y) {
    Uint32 value = 0;
    // Rows are pitch bytes apart, which may be more than width times 4; with a pitch of 3200,
    // pixel (3, 2) is at byte 6412. The caller checks the bounds, and the format must have 4 bytes
    // a pixel.
    std::memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4,
                sizeof value);
    Color color;
    SDL_GetRGB(value, surface->format, &color.r, &color.g, &color.b);
    return color;
}

}  // namespace

Color Frame::pixel(int x, int y) const {
    if (surface_ == nullptr) throw Error("only an offscreen frame can be read");
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw Error("pixel outside the frame");
    // SDL may still be holding draw calls in a batch; without the flush the surface could lack the
    // latest ones.
    SDL_RenderFlush(as_renderer(renderer_));
    return surface_pixel(as_surface(surface_), x, y);
}

std::vector<std::uint32_t> Frame::pixels() const {
    if (surface_ == nullptr) throw Error("only an offscreen frame can be read");
    SDL_RenderFlush(as_renderer(renderer_));
    // The offscreen surface is always ARGB8888, so a row is already 0xAARRGGBB.
    const SDL_Surface* surface = as_surface(surface_);
    std::vector<std::uint32_t> all(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    // Copied row by row to leave out any padding at the row ends, so pixel (x, y) lands at y *
    // width + x.
    for (int y = 0; y < height_; ++y) {
        std::memcpy(all.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
                    static_cast<const Uint8*>(surface->pixels) + y * surface->pitch,
                    static_cast<std::size_t>(width_) * 4);
    }
    // Drops the alpha byte: 0xFF102030 becomes 0x102030.
    for (std::uint32_t& value : all) value &= 0xFFFFFF;
    return all;
}

void Frame::save_png(const std::string& path) const {
    if (surface_ == nullptr) throw Error("only an offscreen frame can be saved");
    SDL_RenderFlush(as_renderer(renderer_));
    if (IMG_SavePNG(as_surface(surface_), path.c_str()) != 0) {
        throw Error("cannot write '" + path + "': " + IMG_GetError());
    }
}

// The rate must be above zero, as it divides. The period is cut to whole nanoseconds: 60 a second
// gives 16'666'666.
FrameLimiter::FrameLimiter(int fps) : period_ns_(1'000'000'000 / fps), deadline_ns_(monotonic_ns()) {}

void FrameLimiter::wait() {
    const std::int64_t target = deadline_ns_ + period_ns_;
    const std::int64_t now = monotonic_ns();
    // With a deadline of 100 ms and a period of 16, the target is 116. At 110 the call sleeps
    // until 116 and the next target is 132; at 120 it returns at once and the next target is 136.
    if (target <= now) {
        deadline_ns_ = now;
        return;
    }
    sleep_until_ns(target);
    deadline_ns_ = target;
}

}  // namespace platform
