// SPDX-License-Identifier: MIT
#include "platform/native.hpp"
#include "platform/shown.hpp"
#include "platform/window_output.hpp"

namespace platform {

void detail::Release::operator()(FontFace* face) const noexcept { delete face; }
void detail::Release::operator()(Texture* texture) const noexcept { delete texture; }

std::string default_face_file() { return FaceLookup().file(); }

namespace {

// The largest face file held in memory: a large face of many scripts is
// some tens of megabytes; anything larger is opened from its path.
constexpr Sint64 LARGEST_HELD_FACE = Sint64{64} << 20;

// The path escaped and cut, its backslashes kept: a Windows path is shown as
// the player knows it.
Error cannot_open_font(const std::string& file) {
    return Error("cannot open font '" + one_line(file, SHOWN_PATH_LENGTH) + "': " + one_line(TTF_GetError()));
}

}  // namespace

// A file that cannot be opened throws here, before a Font is made from it. On the early returns
// below `bytes_` stays null, which the Font constructor takes as the sign to open the path itself.
FaceFile::FaceFile(const std::string& path) : path_(path) {
    const detail::LibraryPtr<SDL_RWops, detail::close_stream> file(SDL_RWFromFile(path.c_str(), "rb"));
    if (!file) throw cannot_open_font(path);
    // A size the stream cannot tell (a device), none at all, or a read that
    // comes up short leaves the bytes unheld: the fonts open the path, and
    // its failure, if it fails, is told as it always was.
    const Sint64 size = SDL_RWsize(file.get());
    if (size <= 0 || size > LARGEST_HELD_FACE) return;
    auto bytes = std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(size));
    if (SDL_RWread(file.get(), bytes->data(), 1, bytes->size()) != bytes->size()) return;
    bytes_ = std::move(bytes);
}

// The temporary FaceFile is gone once the constructor returns; the font keeps working because its
// FontFace shares the bytes.
Font::Font(const std::string& file, int pixel_size) : Font(FaceFile(file), pixel_size) {}

Font::Font(const FaceFile& face, int pixel_size) : pixel_size_(pixel_size) {
    static std::uint64_t fonts_made = 0;
    // Ids start at 1 and are not handed out again during the run, so a cached text of a destroyed
    // font cannot be taken for one of a newer font, as could happen with addresses.
    id_ = ++fonts_made;
    const auto& bytes = face.bytes_;
    TTF_Font* opened =
        bytes ? TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, pixel_size)
              : TTF_OpenFont(face.path().c_str(), pixel_size);
    if (opened == nullptr) throw cannot_open_font(face.path());
    // SDL_ttf goes on reading the face from this memory as glyphs are needed, so the bytes must
    // live as long as the open font; hence both sit in one object.
    face_.reset(new detail::FontFace{bytes, detail::LibraryPtr<TTF_Font, TTF_CloseFont>(opened)});
}

std::pair<int, int> Font::measure(std::string_view text) const {
    TTF_Font* font = face_->font.get();
    if (text.empty()) return {0, TTF_FontHeight(font)};
    int w = 0;
    int h = 0;
    // A string_view need not end in a null byte, which SDL_ttf's C functions rely on.
    const std::string owned(text);
    if (TTF_SizeUTF8(font, owned.c_str(), &w, &h) != 0) {
        throw Error("cannot measure text: " + std::string(TTF_GetError()));
    }
    return {w, h};
}

// Decodes the character starting at `at`, which must be less than the text's size, and returns it
// with its length in bytes; a length of 0 means malformed. The bytes E2 82 AC, for instance, give
// 2 from the lead, then 0x82, then U+20AC, with length 3.
std::pair<char32_t, std::size_t> utf8_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 4;
    char32_t point = lead & 0x07;
    char32_t lowest = 0x10000;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        point = lead & 0x1F;
        lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        point = lead & 0x0F;
        lowest = 0x800;
    } else if ((lead & 0xF8) != 0xF0) {
        // Neither a continuation byte (80 to BF) nor F8 to FF can begin a character.
        return {0, 0};
    }
    // Must come before the loop, which would otherwise read past the end of a text cut in
    // mid-character.
    if (at + length > text.size()) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        point = (point << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    // A value below `lowest` was written in more bytes than it needs: C0 80 decodes to 0, under
    // the 0x80 that two bytes start from, and is refused.
    if (point < lowest || point > 0x10FFFF || surrogate) return {0, 0};
    return {point, length};
}

// Returns the reason the text cannot be drawn, or an empty string when it can. Offsets in the
// reasons are bytes, not characters. Refusing control characters also keeps out a zero byte, which
// would end the C string early in `measure` and in rendering.
std::string Font::cannot_draw(std::string_view text) const {
    TTF_Font* font = face_->font.get();
    for (std::size_t at = 0; at < text.size();) {
        const auto [point, length] = utf8_at(text, at);
        if (length == 0) return "not UTF-8 at byte " + std::to_string(at);
        const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F);
        if (control) return "a control character at byte " + std::to_string(at);
        if (TTF_GlyphIsProvided32(font, static_cast<Uint32>(point)) == 0) {
            return "a character the font does not have at byte " + std::to_string(at);
        }
        at += length;
    }
    // Characters the font has may still add up to no width, which would leave no pixels to make a
    // texture from. Measured last, when the text is known to be valid UTF-8.
    if (!text.empty() && measure(text).first <= 0) return "it would be 0 pixels wide";
    return "";
}

// The colon ends the digits of the id and the colour takes exactly three bytes, so two different
// requests cannot run together into one key, whatever the text holds. The result is binary, not
// for display.
std::string detail::TextCache::key(std::uint64_t font_id, std::string_view text, Color color) {
    std::string k = std::to_string(font_id) + ':';
    k += static_cast<char>(color.r);
    k += static_cast<char>(color.g);
    k += static_cast<char>(color.b);
    k += text;
    return k;
}

void detail::TextCache::start_frame() {
    waiting.clear();
    uncached.clear();
    // An entry lasts while each frame asks for it: one last used in frame 5 survives the start of
    // frame 6, where its mark is cleared, and is dropped at the start of frame 7 if frame 6 did
    // not want it.
    std::erase_if(entries, [](const auto& item) { return !item.second.used; });
    for (auto& item : entries) item.second.used = false;
}

TextImage Frame::render_text(const Font& font, std::string_view text, Color color) {
    TextImage image;
    if (text.empty()) {
        // SDL_ttf refuses an empty string; the empty text simply shows nothing.
        image.height_ = font.measure(text).second;
        return image;
    }
    if (const std::string fault = font.cannot_draw(text); !fault.empty()) {
        throw Error("cannot render a text: " + fault);
    }
    const std::string owned(text);
    const detail::LibraryPtr<SDL_Surface, SDL_FreeSurface> surface(TTF_RenderUTF8_Blended(
        font.face_->font.get(), owned.c_str(), {color.r, color.g, color.b, 255}));
    if (!surface) throw Error("cannot render text '" + owned + "': " + TTF_GetError());
    detail::LibraryPtr<SDL_Texture, SDL_DestroyTexture> texture(
        SDL_CreateTextureFromSurface(canvas_->renderer.get(), surface.get()));
    if (!texture) fail("cannot make a texture of text '" + owned + "'");
    // Ownership is shared, so a copy of the image, or the `waiting` list, can keep the texture
    // alive after the cache has dropped its entry.
    image.texture_.reset(new detail::Texture{std::move(texture)}, detail::Release{});
    image.content_ = detail::TextCache::key(font.id_, text, color);
    image.width_ = surface->w;
    image.height_ = surface->h;
    return image;
}

// The reference points into the cache's own storage, so it should not be kept across frames:
// `start_frame` clears the uncached images and drops the unused entries.
const TextImage& Frame::text_image(const Font& font, std::string_view text, Color color) {
    detail::TextCache& cache = canvas_->texts;
    if (!cache.enabled) return cache.uncached.emplace_back(render_text(font, text, color));
    std::string key = detail::TextCache::key(font.id_, text, color);
    auto place = cache.entries.find(key);
    if (place == cache.entries.end()) {
        // The image is rendered before anything is inserted, so a text that throws leaves no entry
        // behind.
        place = cache.entries
                    .emplace(std::move(key), detail::TextCache::Entry{render_text(font, text, color)})
                    .first;
    }
    place->second.used = true;
    return place->second.image;
}

// An empty text has a height but no texture, and draws nothing. Otherwise the output, if there is
// one, is told of the box and its content key first, and may put off the painting.
void Frame::draw_text(const TextImage& image, int x, int y) {
    if (!image.texture_) return;
    SDL_Texture* texture = image.texture_->texture.get();
    if (canvas_->output) {
        canvas_->output->add_text({x, y, image.width_, image.height_}, image.content_, texture);
        if (canvas_->output->defers()) {
            // The image may be destroyed before the deferred painting happens; this share holds
            // its texture until the next `start_frame`.
            canvas_->texts.waiting.push_back(image.texture_);
            return;
        }
    }
    detail::paint_text(canvas_->renderer.get(), texture, {x, y, image.width_, image.height_});
}

}  // namespace platform
