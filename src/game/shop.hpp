// SPDX-License-Identifier: MIT
// Hit points, amulets, tips, the shop overlay and the hit-point display.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "game/settings.hpp"
#include "game/ui.hpp"

namespace game {

constexpr int amulet_price = 50;
constexpr int max_amulet_hold = 10;
constexpr int max_hp = 10;
constexpr Millis TIP_DURATION = 1500;
constexpr int ICON_WIDTH = 40;
constexpr int ICON_HEIGHT = 60;

// The left edges and tops of the hit-point display's two lines. The lines are
// not aligned to the window's edge, so the font is chosen to fit from here.
constexpr int HP_LINE_X = SCREEN_W - 100;
constexpr int HP_LINE_Y = 40;
constexpr int AMULET_LINE_X = SCREEN_W - 120;
constexpr int AMULET_LINE_Y = 70;

// The shop's panel, and the left edge of its item lines: drawn by the shop,
// and the fonts are chosen so that every line fits inside it.
constexpr int SHOP_PANEL_W = 500;
constexpr int SHOP_PANEL_H = 400;
constexpr int SHOP_PANEL_X = SCREEN_W / 2 - SHOP_PANEL_W / 2;
constexpr int SHOP_PANEL_Y = SCREEN_H / 2 - SHOP_PANEL_H / 2;
constexpr int SHOP_TEXT_X = SHOP_PANEL_X + 140;

// The tips the shop shows, each written once here: the longest bounds the
// tip a set-up may give (MAX_TIP_TEXT). The switch has no default, so a new
// tip is a build error until it has its words, and the check below until it
// is in ALL_TIPS.
enum class Tip {
    bought, max_held, not_enough_points,
    amulet_used, hp_already_max, no_amulets_left, no_amulets_no_hp,
};

constexpr std::string_view tip_words(Tip tip) {
    switch (tip) {
    case Tip::bought: return "Purchase Successful! +1 Amulet";
    case Tip::max_held: return "Max Amulets Held!";
    case Tip::not_enough_points: return "Not Enough Points!";
    case Tip::amulet_used: return "Amulet Used! +1 HP";
    case Tip::hp_already_max: return "HP Already Max! Amulet Not Used";
    case Tip::no_amulets_left: return "No Amulets Left! -1 HP (Your Life)";
    case Tip::no_amulets_no_hp: return "No Amulets & No HP! Game Over";
    }
    return {};
}

constexpr std::array ALL_TIPS{Tip::bought,      Tip::max_held,       Tip::not_enough_points,
                              Tip::amulet_used, Tip::hp_already_max, Tip::no_amulets_left,
                              Tip::no_amulets_no_hp};
static_assert(lists_every_value(ALL_TIPS, tip_words), "ALL_TIPS lists every Tip, in order");

constexpr std::size_t longest_tip() {
    std::size_t longest = 0;
    for (Tip tip : ALL_TIPS) longest = std::max(longest, tip_words(tip).size());
    return longest;
}

struct ShopState {
    int amulet_num = 0;
    int hp_num = 1;
    bool shop_open = false;
    std::string tip_text;
    Millis tip_show_time = 0;
};

// The one shop state of the process: the hit points and amulets outlive a
// single call, and the loop flips `shop_open` and empties `tip_text` itself.
extern ShopState shop_state;

// Returns the score after the purchase; every branch records a tip.
int buy_amulet(int score_num, Millis current_time);
void use_amulet(Millis current_time);

struct HitResult {
    bool is_game_over;
    Millis hit_happened;  // the clock at the hit, or 0 when none was taken
};
// Takes one hit point if any is left; reads the clock itself.
HitResult handle_hit(const platform::Clock& clock);
void reset_shop_hp();

// The shop's texts and the hit-point display's, for drawing them and for
// fitting the fonts (with the most amulets and hit points there can be).
struct ShopTexts {
    std::string_view title;
    std::array<std::string, 4> items;  // the amulet, its price, how many are owned, how to buy
    std::string close;
};
ShopTexts shop_texts(int amulet_num);

struct HpTexts {
    std::string hp;
    std::string amulets;
};
HpTexts hp_texts(int hp_num, int amulet_num);

void draw_shop(Frame& screen, const Font& small_font, const Font& tiny_font, Millis current_time);
void draw_hp_amulet(Frame& screen, const Font& tiny_font, Millis current_time,
                    Millis hit_happened);

}  // namespace game
