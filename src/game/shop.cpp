// SPDX-License-Identifier: MIT
#include "game/shop.hpp"

#include "platform/platform.hpp"

namespace game {

// Keeps the process's one shop state, applies purchases, amulet use and hits to it, and draws what
// it holds. buy_amulet and use_amulet leave a tip and its time there, and draw_shop shows that tip
// until TIP_DURATION has passed. The score stays with the caller, who passes it in and must store
// the returned value. handle_hit reports a lost game in its result, but use_amulet returns
// nothing, so its fatal case shows only in hp_num.
ShopState shop_state;

namespace {

void record_tip(Tip tip, Millis current_time) {
    shop_state.tip_text = tip_words(tip);
    shop_state.tip_show_time = current_time;
}

// `since` may lie after `now` (a hit is timed after its frame began): that is
// no time passed yet.
bool shown_at(Millis now, Millis since) {
    // Millis is unsigned, so the first test must come before the subtraction: with now 1000 and
    // since 1005 the difference would wrap to a huge number and hide the message. A message from
    // 1000 shows through 2499.
    return now < since || now - since < TIP_DURATION;
}

}  // namespace

int buy_amulet(int score_num, Millis current_time) {
    // Exactly 50 points is enough; a score of 60 with 3 amulets becomes 10 with 4.
    if (score_num >= amulet_price && shop_state.amulet_num < max_amulet_hold) {
        ++shop_state.amulet_num;
        record_tip(Tip::bought, current_time);
        return score_num - amulet_price;
    }
    // A full stock is tested first, so a player who also lacks the points is told about the limit.
    if (shop_state.amulet_num >= max_amulet_hold) {
        record_tip(Tip::max_held, current_time);
    } else {
        record_tip(Tip::not_enough_points, current_time);
    }
    return score_num;
}

void use_amulet(Millis current_time) {
    ShopState& s = shop_state;
    if (s.amulet_num > 0 && s.hp_num < max_hp) {
        --s.amulet_num;
        ++s.hp_num;
        record_tip(Tip::amulet_used, current_time);
    } else if (s.amulet_num > 0) {
        record_tip(Tip::hp_already_max, current_time);
    } else if (s.hp_num > 1) {
        --s.hp_num;
        record_tip(Tip::no_amulets_left, current_time);
    } else {
        // With no amulets the key costs a hit point, and here it is the last: 1 becomes 0. There
        // is no floor, so callers need at least 1 hit point on entry.
        --s.hp_num;
        record_tip(Tip::no_amulets_no_hp, current_time);
    }
}

HitResult handle_hit(const platform::Clock& clock) {
    Millis hit_time = 0;
    // At 0 hit points nothing is taken and the time stays 0, which draw_hp_amulet reads as no hit,
    // yet the result still says game over.
    if (shop_state.hp_num >= 1) {
        --shop_state.hp_num;
        hit_time = clock.now();
    }
    return {shop_state.hp_num <= 0, hit_time};
}

// Replaces the whole state, not just the hit points: amulets return to 0, the shop closes and the
// tip is emptied.
void reset_shop_hp() { shop_state = ShopState{}; }

ShopTexts shop_texts(int amulet_num) {
    return {"Game Shop - Basic Items",
            {"Amulet (+1 HP)", "Price: " + std::to_string(amulet_price) + " pts",
             "Owned: " + std::to_string(amulet_num) + "/" + std::to_string(max_amulet_hold),
             press(Action::buy) + " to Buy"},
            press(Action::shop) + " to Close Shop"};
}

HpTexts hp_texts(int hp_num, int amulet_num) {
    return {"HP: " + std::to_string(hp_num) + "/" + std::to_string(max_hp),
            "Amulets: " + std::to_string(amulet_num)};
}

void draw_shop(Frame& screen, const Font& small_font, const Font& tiny_font, Millis current_time) {
    constexpr int panel_x = SHOP_PANEL_X;
    constexpr int panel_y = SHOP_PANEL_Y;
    constexpr int icon_x = panel_x + 80;
    constexpr int icon_y = panel_y + 80;
    constexpr int text_x = SHOP_TEXT_X;
    screen.translucent_panel(SHOP_PANEL_W, SHOP_PANEL_H, 220, panel_x, panel_y);
    const ShopTexts texts = shop_texts(shop_state.amulet_num);
    draw_text_centred_across(screen, small_font, texts.title, YELLOW, panel_y + 20);
    screen.fill_rect(YELLOW, icon_x, icon_y, ICON_WIDTH, ICON_HEIGHT);
    screen.outline_rect(WHITE, icon_x, icon_y, ICON_WIDTH, ICON_HEIGHT, 2);
    constexpr std::array<Color, 4> item_colors{WHITE, GREEN, BLUE, RED};
    for (std::size_t i = 0; i < texts.items.size(); ++i) {
        // item_colors pairs with the items by index, so both need the same length; the rows fall
        // at y 180, 210, 240 and 270.
        draw_text_at(screen, tiny_font, texts.items[i], item_colors[i], text_x,
                     panel_y + 80 + 30 * static_cast<int>(i));
    }
    draw_text_centred_across(screen, tiny_font, texts.close, GRAY, panel_y + 350);
    if (shown_at(current_time, shop_state.tip_show_time)) {
        screen.translucent_panel(300, 40, 200, SCREEN_W / 2 - 150, SCREEN_H / 2 + 200);
        // The colour follows the wording: of the texts in tip_words only the purchase one contains
        // "Success", so rewording it would turn it red.
        const bool success = shop_state.tip_text.find("Success") != std::string::npos;
        draw_text_centred_across(screen, tiny_font, shop_state.tip_text, success ? YELLOW : RED,
                                 SCREEN_H / 2 + 210);
    }
}

void draw_hp_amulet(Frame& screen, const Font& tiny_font, Millis current_time,
                    Millis hit_happened) {
    const HpTexts texts = hp_texts(shop_state.hp_num, shop_state.amulet_num);
    draw_text_at(screen, tiny_font, texts.hp, RED, HP_LINE_X, HP_LINE_Y);
    draw_text_at(screen, tiny_font, texts.amulets, YELLOW, AMULET_LINE_X, AMULET_LINE_Y);
    if (hit_happened != 0 && shown_at(current_time, hit_happened)) {
        draw_text_centred_across(screen, tiny_font, "-1 HP (Hit by Enemy!)", RED, 10);
    }
}

}  // namespace game
