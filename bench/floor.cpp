// SPDX-License-Identifier: MIT
#include "floor.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace bench {

namespace {

using game::BLUE;
using game::GRAY;
using game::GREEN;
using game::RED;
using game::WHITE;
using game::YELLOW;
// Indices into the fonts that `Floor` opens, so they must follow the order of the pixel sizes
// passed to its constructor.
constexpr int TITLE = 0, FONT = 1, SMALL = 2, TINY = 3;

// How `a` and `b` are read depends on `place`. The colour goes into the text record; the step's
// own `color` stays at its default and is not used for texts.
PictureStep text_step(int font, std::string text, platform::Color color, Place place, int a, int b) {
    PictureStep s;
    s.kind = PictureStep::Kind::text;
    s.text = {font, std::move(text), color, place, a, b};
    return s;
}

// The game's rounding: both edges floored.
PixelRect box(double x, double y, double w, double h) {
    // The size is the difference of the floored edges, not the floored size: x 10.5 with w 4.5
    // runs from 10 to 15 and is 5 wide, not 4. `floor` also differs from a plain cast below zero:
    // -27.5 becomes -28, not -27.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    return {x0, y0, static_cast<int>(std::floor(x + w)) - x0, static_cast<int>(std::floor(y + h)) - y0};
}

// Consecutive rectangles of one colour go into one call; the order of the
// picture is kept, so overlaps come out as the game draws them.
void add_rect(Picture& picture, platform::Color color, PixelRect rect) {
    // Boxes that round to nothing, such as the bar of an enemy with no health left, must not open
    // a step, as that would split a run of one colour.
    if (rect.w <= 0 || rect.h <= 0) return;
    // The new rectangle is compared with the last step alone. White, green, white gives three
    // steps, since merging the two whites would change what covers what.
    if (picture.steps.empty() || picture.steps.back().kind != PictureStep::Kind::rects ||
        picture.steps.back().color != color) {
        PictureStep s;
        s.kind = PictureStep::Kind::rects;
        s.color = color;
        picture.steps.push_back(std::move(s));
    }
    picture.steps.back().rects.push_back(rect);
}

// A panel is never merged with its neighbours: two translucent fills over the same pixels darken
// twice. The step holds exactly one rectangle and no colour, as `step` paints panels black.
void add_panel(Picture& picture, int alpha, PixelRect rect) {
    PictureStep s;
    s.kind = PictureStep::Kind::panel;
    s.alpha = alpha;
    s.rects.push_back(rect);
    picture.steps.push_back(std::move(s));
}

// SDL_ttf reports through SDL's error string too, so this serves font and text failures as well.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + SDL_GetError());
}

}  // namespace

Picture level_select_picture() {
    Picture p;
    // `centred_across` computes x from the text's width, so the 0 passed for `a` is ignored here
    // and in the shop.
    p.steps.push_back(text_step(TITLE, "BRELVANE ZUREVI", BLUE, Place::centred_across, 0, 100));
    p.steps.push_back(text_step(SMALL, "Press 1 - Level 1 (Easy)", WHITE, Place::centred_across, 0, 280));
    p.steps.push_back(text_step(SMALL, "Press 2 - Level 2 (Medium)", WHITE, Place::centred_across, 0, 340));
    p.steps.push_back(text_step(SMALL, "Press 3 - Level 3 (Hard)", WHITE, Place::centred_across, 0, 400));
    p.steps.push_back(text_step(SMALL, "Press ESC to Quit", WHITE, Place::centred_across, 0, 520));
    return p;
}

Picture shop_picture(const game::ShopState& shop) {
    Picture p;
    add_panel(p, 220, {150, 100, 500, 400});
    p.steps.push_back(text_step(SMALL, "Game Shop - Basic Items", YELLOW, Place::centred_across, 0, 120));
    add_rect(p, YELLOW, {230, 180, 40, 60});
    // A 2 pixel border inside the 40 x 60 item: the bottom side starts at 180 + 60 - 2 = 238 and
    // the right side at 230 + 40 - 2 = 268. The four share a colour and become one step; their
    // overlapping corners do no harm because they are opaque.
    for (PixelRect r : {PixelRect{230, 180, 40, 2}, PixelRect{230, 238, 40, 2},
                        PixelRect{230, 180, 2, 60}, PixelRect{268, 180, 2, 60}}) {
        add_rect(p, WHITE, r);
    }
    p.steps.push_back(text_step(TINY, "Amulet (+1 HP)", WHITE, Place::at, 290, 180));
    p.steps.push_back(text_step(TINY, "Price: 50 pts", GREEN, Place::at, 290, 210));
    p.steps.push_back(text_step(TINY, "Owned: " + std::to_string(shop.amulet_num) + "/10", BLUE,
                                Place::at, 290, 240));
    p.steps.push_back(text_step(TINY, "Press B to Buy", RED, Place::at, 290, 270));
    p.steps.push_back(text_step(TINY, "Press P to Close Shop", GRAY, Place::centred_across, 0, 450));
    add_panel(p, 200, {250, 500, 300, 40});
    // The colour follows the wording of the tip, matched by case: "Purchase Successful! +1 Amulet"
    // contains "Success" and turns yellow, while a tip without it is red.
    const bool success = shop.tip_text.find("Success") != std::string::npos;
    p.steps.push_back(text_step(TINY, shop.tip_text, success ? YELLOW : RED, Place::centred_across, 0, 510));
    return p;
}

Picture game_over_picture(const game::Game& game) {
    Picture p;
    p.steps.push_back(text_step(FONT, "GAME OVER", RED, Place::centred_on, 400, 220));
    p.steps.push_back(text_step(SMALL, "Final Score: " + std::to_string(game.score_num), WHITE,
                                Place::centred_on, 400, 280));
    p.steps.push_back(text_step(SMALL, "Level: " + std::to_string(game.current_level_num), BLUE,
                                Place::centred_on, 400, 340));
    p.steps.push_back(text_step(SMALL, "Press R to Select Level Again", WHITE, Place::centred_on, 400, 400));
    return p;
}

Picture playing_picture(const game::Game& moved, const game::ShopState& shop) {
    Picture p;
    // The order is bullets, enemies, player, texts, with later steps covering earlier ones.
    // Bullets of one side collapse into a single step; enemies merge only while neighbours in the
    // list share a colour and no health bar comes between them.
    for (const game::PlayerBullet& b : moved.player_bullets_list) {
        add_rect(p, WHITE, box(b.x, b.y, game::BULLET_W, game::BULLET_H));
    }
    for (const game::EnemyBullet& b : moved.enemy_bullets_list) {
        add_rect(p, GREEN, box(b.x, b.y, game::BULLET_W, game::BULLET_H));
    }
    for (const game::Enemy& e : moved.enemies_list) {
        const game::EnemyTypeRecord& kind = game::enemy_type(e.type);
        add_rect(p, kind.color, box(e.x, e.y, game::ENEMY_W, game::ENEMY_H));
        if (kind.health > 1) {
            // The cast keeps the fraction: 1 of 2 health gives half of `ENEMY_W`, where integer
            // division would give 0. `box` then floors the edges.
            add_rect(p, RED, box(e.x, e.y - 5, game::ENEMY_W * (static_cast<double>(e.hp) / kind.health), 3));
        }
    }
    const game::Player& player = moved.game_player;
    add_rect(p, WHITE, box(player.x, player.y, player.w, player.h));
    p.steps.push_back(text_step(SMALL, "Score: " + std::to_string(moved.score_num), WHITE, Place::at, 10, 10));
    p.steps.push_back(text_step(SMALL, "Level: " + std::to_string(moved.current_level_num), BLUE,
                                Place::right_edge, 790, 10));
    p.steps.push_back(text_step(TINY, "Fire Dir: " + std::string(game::direction_name(player.current_dir)),
                                YELLOW, Place::at, 10, 40));
    p.steps.push_back(text_step(TINY, "HP: " + std::to_string(shop.hp_num) + "/10", RED, Place::at, 700, 40));
    p.steps.push_back(text_step(TINY, "Amulets: " + std::to_string(shop.amulet_num), YELLOW, Place::at, 680, 70));
    return p;
}

// Owns the SDL objects. The `Floor` constructor may throw halfway, but its `sdl_` member is
// complete by then, so this destructor still runs and frees what was made; the null checks skip
// the rest. Textures go before the renderer that made them, and the renderer before the surface it
// draws into.
struct Floor::Sdl {
    Sdl() = default;
    ~Sdl() {
        for (SDL_Texture* t : textures_) {
            if (t != nullptr) SDL_DestroyTexture(t);
        }
        for (TTF_Font* f : fonts_) {
            if (f != nullptr) TTF_CloseFont(f);
        }
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (surface_ != nullptr) SDL_FreeSurface(surface_);
    }
    Sdl(const Sdl&) = delete;
    Sdl& operator=(const Sdl&) = delete;

    void clear();
    void step(const PictureStep& s, SDL_Texture* prerendered);

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::array<TTF_Font*, 4> fonts_{};
    // One entry for each step of the picture given to `prerender`, null where the step is no text
    // or an empty one.
    std::vector<SDL_Texture*> textures_;
};

Floor::Floor(const std::string& face_file, const std::array<int, 4>& pixel_sizes)
    : sdl_(std::make_unique<Sdl>()) {
    Sdl& sdl = *sdl_;
    sdl.surface_ = SDL_CreateRGBSurfaceWithFormat(0, game::SCREEN_W, game::SCREEN_H, 32, SDL_PIXELFORMAT_ARGB8888);
    if (sdl.surface_ == nullptr) fail("floor surface");
    sdl.renderer_ = SDL_CreateSoftwareRenderer(sdl.surface_);
    if (sdl.renderer_ == nullptr) fail("floor renderer");
    for (std::size_t i = 0; i < sdl.fonts_.size(); ++i) {
        sdl.fonts_[i] = TTF_OpenFont(face_file.c_str(), pixel_sizes[i]);
        if (sdl.fonts_[i] == nullptr) fail("floor font");
    }
}

// Defined here, where `Sdl` is complete, because `unique_ptr` needs the full type to delete it.
Floor::~Floor() = default;

void Floor::Sdl::clear() {
    // The blend mode set here holds for the rectangle steps that follow; the panel step changes it
    // and puts it back.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
}

// A null `prerendered` means that a text is rendered, copied and destroyed within this call.
// Otherwise the given texture is just copied and stays with its owner.
void Floor::Sdl::step(const PictureStep& s, SDL_Texture* prerendered) {
    switch (s.kind) {
    case PictureStep::Kind::rects: {
        SDL_SetRenderDrawColor(renderer_, s.color.r, s.color.g, s.color.b, 255);
        // The cast relies on `PixelRect` having the same layout as `SDL_Rect`: four ints in the
        // order x, y, w, h. A new or moved field would break the drawing without a compile error.
        SDL_RenderFillRects(renderer_, reinterpret_cast<const SDL_Rect*>(s.rects.data()),
                            static_cast<int>(s.rects.size()));
        return;
    }
    case PictureStep::Kind::panel: {
        // Blending is needed for the alpha to count: black at alpha 200 leaves white at about 55.
        // Without the reset below, later fills would blend as well.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, static_cast<Uint8>(s.alpha));
        SDL_RenderFillRect(renderer_, reinterpret_cast<const SDL_Rect*>(s.rects.data()));
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        return;
    }
    case PictureStep::Kind::text: break;
    }
    const PictureText& t = s.text;
    if (t.text.empty()) return;
    SDL_Texture* texture = prerendered;
    int w = 0;
    int h = 0;
    if (texture == nullptr) {
        SDL_Surface* surface = TTF_RenderUTF8_Blended(fonts_[static_cast<std::size_t>(t.font)],
                                                      t.text.c_str(), {t.color.r, t.color.g, t.color.b, 255});
        if (surface == nullptr) fail("floor text");
        texture = SDL_CreateTextureFromSurface(renderer_, surface);
        w = surface->w;
        h = surface->h;
        SDL_FreeSurface(surface);
    } else {
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    }
    // Halves are taken by integer division, apart from each other: a text 101 wide on an 800 wide
    // screen starts at 400 - 50 = 350, whereas (800 - 101) / 2 would give 349 and miss the game's
    // pixels.
    SDL_Rect dst{t.a, t.b, w, h};
    switch (t.place) {
    case Place::at: break;
    case Place::centred_across: dst.x = game::SCREEN_W / 2 - w / 2; break;
    case Place::centred_on: dst = {t.a - w / 2, t.b - h / 2, w, h}; break;
    case Place::right_edge: dst.x = t.a - w; break;
    }
    SDL_RenderCopy(renderer_, texture, nullptr, &dst);
    if (prerendered == nullptr) SDL_DestroyTexture(texture);
}

void Floor::draw(const Picture& picture) {
    sdl_->clear();
    for (const PictureStep& s : picture.steps) sdl_->step(s, nullptr);
}

// Textures are stored at the index of their step, and those of an earlier picture are destroyed
// first, so a `Floor` holds the texts of one picture at a time.
void Floor::prerender(const Picture& picture) {
    std::vector<SDL_Texture*>& textures = sdl_->textures_;
    for (SDL_Texture* t : textures) {
        if (t != nullptr) SDL_DestroyTexture(t);
    }
    textures.assign(picture.steps.size(), nullptr);
    for (std::size_t i = 0; i < picture.steps.size(); ++i) {
        const PictureStep& s = picture.steps[i];
        if (s.kind != PictureStep::Kind::text || s.text.text.empty()) continue;
        const PictureText& t = s.text;
        SDL_Surface* surface = TTF_RenderUTF8_Blended(sdl_->fonts_[static_cast<std::size_t>(t.font)],
                                                      t.text.c_str(), {t.color.r, t.color.g, t.color.b, 255});
        if (surface == nullptr) fail("floor text");
        textures[i] = SDL_CreateTextureFromSurface(sdl_->renderer_, surface);
        SDL_FreeSurface(surface);
    }
}

// Needs the same picture that was last given to `prerender`: textures are matched to steps by
// index, and the texts themselves are not compared.
void Floor::draw_prerendered(const Picture& picture) {
    const std::vector<SDL_Texture*>& textures = sdl_->textures_;
    sdl_->clear();
    for (std::size_t i = 0; i < picture.steps.size(); ++i) {
        const PictureStep& s = picture.steps[i];
        SDL_Texture* t = i < textures.size() ? textures[i] : nullptr;
        // Passing null on for a text would make `step` render it anew and spoil the measurement,
        // so such a text is skipped. Rectangles and panels carry null as a matter of course.
        if (s.kind == PictureStep::Kind::text && t == nullptr) continue;
        sdl_->step(s, t);
    }
}

platform::Color Floor::pixel(int x, int y) const {
    const SDL_Surface* surface = sdl_->surface_;
    // The renderer queues its commands, so the surface may lack the latest drawing until they are
    // flushed.
    SDL_RenderFlush(sdl_->renderer_);
    Uint32 value = 0;
    // `pitch` is the length of a row in bytes and may include padding. Pixel (3, 2) lies at 2 *
    // pitch + 12. The coordinates are not checked, so they must be inside the surface.
    std::memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4, sizeof value);
    platform::Color c;
    SDL_GetRGB(value, surface->format, &c.r, &c.g, &c.b);
    return c;
}

}  // namespace bench
