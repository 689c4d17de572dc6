// SPDX-License-Identifier: MIT
// The floor: a frame's picture drawn by the fewest raw SDL calls that make it
// (clear, the rectangles grouped by colour in drawing order, the panels and
// the texts), on the same kind of 800 x 600 software-rendered surface as the
// game's offscreen frame. A frame's cost is then read as a ratio to this.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/main.hpp"

namespace bench {

// Text placement, as the screens use it.
enum class Place { at, centred_across, centred_on, right_edge };

struct PictureText {
    int font;  // 0 title_font, 1 font, 2 small_font, 3 tiny_font
    std::string text;
    platform::Color color;
    Place place;
    int a;  // x, left edge or centre x, or the right margin's edge
    int b;  // y, top or centre y
};

struct PixelRect {
    int x, y, w, h;
};

// One drawing step: a run of opaque rectangles of one colour, a translucent
// black panel, or a text.
struct PictureStep {
    enum class Kind { rects, panel, text };
    Kind kind = Kind::rects;
    platform::Color color{};
    std::vector<PixelRect> rects;
    int alpha = 255;
    PictureText text{};
};

struct Picture {
    std::vector<PictureStep> steps;
};

// The picture that the game draws in one frame of the given scene state.
// For Playing, `moved` is the scene after that frame's update, which holds
// the positions at which the field was drawn.
Picture level_select_picture();
Picture shop_picture(const game::ShopState& shop);
Picture game_over_picture(const game::Game& game);
Picture playing_picture(const game::Game& moved, const game::ShopState& shop);

class Floor {
public:
    Floor(const std::string& face_file, const std::array<int, 4>& pixel_sizes);
    ~Floor();
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    // Every text rendered anew, as each frame of the game does.
    void draw(const Picture& picture);
    // The texts rendered once by `prerender`, only copied in each frame: the
    // least any frame with these texts can cost.
    void prerender(const Picture& picture);
    void draw_prerendered(const Picture& picture);

    platform::Color pixel(int x, int y) const;

private:
    // The SDL surface, renderer, fonts and textures, defined where SDL is
    // included: this header names none of the libraries' own types.
    struct Sdl;
    std::unique_ptr<Sdl> sdl_;
};

}  // namespace bench
