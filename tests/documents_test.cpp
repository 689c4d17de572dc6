// SPDX-License-Identifier: MIT
// The key tables of the README, the man page and the metainfo, checked
// against the game's table of actions: every key the game uses is listed, and
// nothing else is (apart from the window's own full-screen keys); the README's
// controller table gives each action's buttons with its key, and so does the
// man page's GAMEPAD section; the shop's price and limit, the states and the
// set-up's ranges, and the fitted font sizes are the game's.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/main.hpp"
#include "game/settings.hpp"
#include "game/shop.hpp"
#include "game/state_fields.hpp"
#include "support/headless.hpp"

namespace {

using game::ActionKind;
using game::ActionRow;
using game::ACTIONS;
using platform::PadButton;

std::string read(const std::string& relative) {
    std::ifstream in(std::string(BRELVANE_SOURCE_DIR) + "/" + relative);
    if (!in) ADD_FAILURE() << "cannot read " << relative;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A document's prose with every run of spaces and line breaks as one space,
// so that a phrase is found wherever the lines happen to break.
std::string flowing(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (!space) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
}

// The lines after the first that starts with `start`, up to the next that
// starts with `end`.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& start,
                                 const std::string& end) {
    std::vector<std::string> found;
    bool inside = false;
    for (const std::string& line : lines) {
        if (inside && line.rfind(end, 0) == 0) break;
        if (inside) found.push_back(line);
        if (!inside && line.rfind(start, 0) == 0) inside = true;
    }
    EXPECT_FALSE(found.empty()) << "no section after '" << start << "'";
    return found;
}

std::string without_brackets(const std::string& text) {
    std::string out;
    int depth = 0;
    for (char c : text) {
        if (c == '(') ++depth;
        if (depth == 0) out += c;
        if (c == ')' && depth > 0) --depth;
    }
    return out;
}

// "1, 2, 3 (main row)" -> 1 2 3; "F11 or Alt+Enter" -> F11 Alt+Enter; the
// README's arrows and the man page's "arrow keys" stand for the arrow keys'
// names.
std::vector<std::string> names_in(const std::string& text) {
    std::string plain = without_brackets(text);
    for (const auto& [glyph, name] : {std::pair{"arrow keys", " Up Down Left Right "},
                                      {"↑", " Up "},
                                      {"↓", " Down "},
                                      {"←", " Left "},
                                      {"→", " Right "},
                                      {",", " "},
                                      {"\"", " "}}) {
        for (std::size_t at = plain.find(glyph); at != std::string::npos; at = plain.find(glyph)) {
            plain.replace(at, std::string(glyph).size(), name);
        }
    }
    std::vector<std::string> names;
    std::istringstream words(plain);
    for (std::string word; words >> word;) {
        if (word != "or") names.push_back(word);
    }
    return names;
}

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> found;
    std::istringstream in(row);
    std::string cell;
    std::getline(in, cell, '|');                                // before the first bar
    while (std::getline(in, cell, '|')) found.push_back(cell);  // nothing after the last bar
    return found;
}

// Every key the game names, and the window's own keys, as the documents write them.
std::multiset<std::string> expected_keys() {
    std::multiset<std::string> keys{"F11", "Alt+Enter"};
    for (const ActionRow& row : ACTIONS) keys.insert(std::string(row.key_label));
    return keys;
}

TEST(DocumentedKeys, ReadmeListsEveryKeyOnce) {
    std::multiset<std::string> listed;
    for (const std::string& row : section(lines_of(read("README.md")), "| Key |", "\n")) {
        if (row.empty()) break;
        const std::vector<std::string> columns = cells(row);
        if (columns.empty() || columns[0].find("---") != std::string::npos) continue;
        for (const std::string& name : names_in(columns[0])) listed.insert(name);
    }
    EXPECT_EQ(listed, expected_keys());
}

TEST(DocumentedKeys, ManPageListsEveryKeyOnce) {
    const std::vector<std::string> keys =
        section(lines_of(read("docs/brelvane-shooter.6")), ".SH KEYS", ".SH");
    std::multiset<std::string> listed;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i] != ".TP") continue;
        std::string tag = keys[i + 1];
        tag = tag.substr(tag.find(' ') + 1);  // after .B or .BR
        for (const std::string& name : names_in(tag)) listed.insert(name);
    }
    EXPECT_EQ(listed, expected_keys());
}

// The Windows zip's README.txt: "1, 2, 3 (main row)   level select: ...",
// the keys before a gap of spaces, or alone on their line.
TEST(DocumentedKeys, WindowsReadmeListsEveryKeyOnce) {
    std::multiset<std::string> listed;
    for (const std::string& line :
         section(lines_of(read("packaging/windows/README.txt")), "----", "A game")) {
        if (line.empty() || line[0] == ' ') continue;
        for (const std::string& name : names_in(line.substr(0, line.find("   "))))
            listed.insert(name);
    }
    EXPECT_EQ(listed, expected_keys());
}

TEST(DocumentedKeys, MetainfoListsEveryKeyOnce) {
    const std::string metainfo = "packaging/org.brelvane_shooter.BrelvaneShooter.metainfo.xml";
    std::multiset<std::string> listed;
    for (const std::string& line :
         section(lines_of(read(metainfo)), "    <p>Keys:</p>", "    </ul>")) {
        const std::size_t open = line.find("<li>");
        const std::size_t colon = line.find(':');
        if (open == std::string::npos || colon == std::string::npos) continue;
        for (const std::string& name : names_in(line.substr(open + 4, colon - open - 4))) {
            listed.insert(name);
        }
    }
    EXPECT_EQ(listed, expected_keys());
}

// The README's controller table: "| A (south) | play | fire one bullet (Space) |".
struct PadRow {
    std::vector<std::string> controls;
    std::string what;
};

std::vector<PadRow> readme_pad_rows() {
    std::vector<PadRow> rows;
    for (const std::string& row : section(lines_of(read("README.md")), "| Control |", "\n")) {
        if (row.empty()) break;
        const std::vector<std::string> columns = cells(row);
        if (columns.size() < 3 || columns[0].find("---") != std::string::npos) continue;
        PadRow pad;
        std::string controls = without_brackets(columns[0]);
        for (std::size_t at = controls.find(", or "); at != std::string::npos;
             at = controls.find(", or ")) {
            controls.replace(at, 5, ", ");
        }
        std::istringstream parts(controls);
        for (std::string part; std::getline(parts, part, ',');) {
            const auto first = part.find_first_not_of(' ');
            const auto last = part.find_last_not_of(' ');
            if (first != std::string::npos)
                pad.controls.push_back(part.substr(first, last - first + 1));
        }
        pad.what = columns[2];
        rows.push_back(pad);
    }
    return rows;
}

// The documents name a key in brackets after what it does: "(Space)",
// "(↑ ↓ ← →)", "(arrow keys)".
bool names_key_in_brackets(const std::string& what, std::string_view key_label) {
    for (std::size_t open = what.find('('); open != std::string::npos;
         open = what.find('(', open + 1)) {
        const std::size_t close = what.find(')', open);
        if (close == std::string::npos) break;
        const std::vector<std::string> names = names_in(what.substr(open + 1, close - open - 1));
        if (std::find(names.begin(), names.end(), key_label) != names.end()) return true;
    }
    return false;
}

std::string button_label(PadButton button) {
    switch (button) {
        case PadButton::a: return "A";
        case PadButton::b: return "B";
        case PadButton::x: return "X";
        case PadButton::y: return "Y";
        case PadButton::back: return "Back";
        case PadButton::guide: return "Guide";
        case PadButton::start: return "Start";
        case PadButton::right_shoulder: return "right shoulder";
        default: return "button " + std::to_string(static_cast<int>(button));
    }
}

// Whether some row names `control` and gives the key in its brackets.
bool gives(const std::vector<PadRow>& rows, const std::string& control,
                  const ActionRow& row) {
    for (const PadRow& pad : rows) {
        const bool named =
            std::find(pad.controls.begin(), pad.controls.end(), control) != pad.controls.end();
        if (named && names_key_in_brackets(pad.what, row.key_label)) return true;
    }
    return false;
}

// A man page's font line as it prints: `.B` joins its words with spaces,
// `.BR` its arguments (words or "quoted") with nothing between.
std::string printed(const std::string& line) {
    const std::string macro = line.substr(0, line.find(' '));
    std::vector<std::string> arguments;
    for (std::size_t at = macro.size(); at < line.size();) {
        if (line[at] == ' ') {
            ++at;
        } else if (line[at] == '"') {
            const std::size_t close = line.find('"', at + 1);
            arguments.push_back(line.substr(at + 1, close - at - 1));
            at = close == std::string::npos ? line.size() : close + 1;
        } else {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            arguments.push_back(line.substr(at, end - at));
            at = end;
        }
    }
    std::string text;
    for (const std::string& argument : arguments) {
        if (macro == ".B" && !text.empty()) text += ' ';
        text += argument;
    }
    return text;
}

// The man page's GAMEPAD section: after each .TP the controls ("Right
// shoulder, right trigger"), then up to the next .TP or .PP what they do.
// Controls are named as the README names them ("right shoulder").
std::vector<PadRow> man_page_pad_rows() {
    std::vector<PadRow> rows;
    const std::vector<std::string> lines =
        section(lines_of(read("docs/brelvane-shooter.6")), ".SH GAMEPAD", ".SH");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != ".TP") continue;
        PadRow pad;
        std::string controls = printed(lines[i + 1]);
        for (std::size_t at = controls.find(", or "); at != std::string::npos;
             at = controls.find(", or ")) {
            controls.replace(at, 5, ", ");
        }
        std::istringstream parts(controls);
        for (std::string part; std::getline(parts, part, ',');) {
            part.erase(0, part.find_first_not_of(' '));
            const bool phrase = part.find(' ') != std::string::npos;
            if (phrase && part.find(" together") == std::string::npos) {
                part[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(part[0])));
            }
            pad.controls.push_back(part);
        }
        for (std::size_t j = i + 2; j < lines.size() && lines[j] != ".TP" && lines[j] != ".PP"; ++j) {
            pad.what += lines[j] + " ";
        }
        rows.push_back(pad);
    }
    return rows;
}

// Every action's buttons, trigger, sticks and D-pad, each in a row that gives
// the action's key in brackets.
void expect_every_control_with_its_key(const std::vector<PadRow>& rows) {
    for (const ActionRow& row : ACTIONS) {
        SCOPED_TRACE(std::string(row.name));
        for (PadButton button : row.buttons) {
            EXPECT_TRUE(gives(rows, button_label(button), row)) << button_label(button);
        }
        if (row.extra == game::PadExtra::right_trigger) {
            EXPECT_TRUE(gives(rows, "right trigger", row));
        }
        if (row.extra == game::PadExtra::back_and_start) {
            EXPECT_TRUE(gives(rows, "Back and Start together", row));
        }
        if (row.kind == ActionKind::move) {
            EXPECT_TRUE(gives(rows, "left stick", row));
            EXPECT_TRUE(gives(rows, "D-pad", row));
        }
        if (row.kind == ActionKind::turn) {
            EXPECT_TRUE(gives(rows, "right stick", row));
        }
    }
}

TEST(DocumentedKeys, ReadmeGivesEveryControllerControlWithItsKey) {
    expect_every_control_with_its_key(readme_pad_rows());
}

TEST(DocumentedKeys, ManPageGivesEveryControllerControlWithItsKey) {
    expect_every_control_with_its_key(man_page_pad_rows());
}

// The page's table of actions (web/index.html), one row a line, from which
// its keys panel and touch controls are made: every action of the game once,
// in its order, with its label, the KeyboardEvent's key and code that SDL
// reads as that key, and the gamepad's controls for it.
std::string field_of(const std::string& line, const std::string& name) {
    const std::string start = "\"" + name + "\": \"";
    const std::size_t at = line.find(start);
    if (at == std::string::npos) return "<no " + name + ">";
    const std::size_t end = line.find('"', at + start.size());
    return line.substr(at + start.size(), end - at - start.size());
}

// The DOM's names of a key, from its label: "W" is key "w" and code "KeyW".
std::pair<std::string, std::string> dom_key(std::string_view label) {
    const std::string l(label);
    if (l.size() == 1 && l[0] >= 'A' && l[0] <= 'Z') {
        return {std::string(1, static_cast<char>(l[0] - 'A' + 'a')), "Key" + l};
    }
    if (l.size() == 1 && l[0] >= '0' && l[0] <= '9') return {l, "Digit" + l};
    if (l == "Up" || l == "Down" || l == "Left" || l == "Right") return {"Arrow" + l, "Arrow" + l};
    if (l == "Space") return {" ", "Space"};
    return {l, l};
}

TEST(DocumentedKeys, PageActionsAreTheGames) {
    std::vector<std::string> rows;
    for (const std::string& line :
         section(lines_of(read("web/index.html")), "<script type=\"application/json\" id=\"actions\">", "]")) {
        if (line.rfind("{", 0) == 0) rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), ACTIONS.size());
    for (std::size_t i = 0; i < ACTIONS.size(); ++i) {
        const ActionRow& row = ACTIONS[i];
        const std::string& line = rows[i];
        SCOPED_TRACE(line);
        EXPECT_EQ(field_of(line, "action"), row.name);
        EXPECT_EQ(field_of(line, "label"), row.key_label);
        const auto [key, code] = dom_key(row.key_label);
        EXPECT_EQ(field_of(line, "key"), key);
        EXPECT_EQ(field_of(line, "code"), code);
        const std::string pad = ", " + field_of(line, "pad") + ",";
        const auto names = [&](const std::string& control) {
            EXPECT_NE(pad.find(", " + control + ","), std::string::npos) << control;
        };
        for (PadButton button : row.buttons) names(button_label(button));
        if (row.extra == game::PadExtra::right_trigger) names("right trigger");
        if (row.extra == game::PadExtra::back_and_start) names("Back and Start together");
        if (row.kind == ActionKind::move) {
            names("left stick");
            names("D-pad");
        }
        if (row.kind == ActionKind::turn) names("right stick");
        // Every action but quitting is a touch control.
        EXPECT_EQ(field_of(line, "touch").empty(), row.action == game::Action::quit);
    }
}

// The scenario guide's set-up table and trace paragraph name every field of
// the state, as the game's list of fields has them.
struct FieldNames {
    std::set<std::string>& names;
    template <typename T>
    void operator()(const game::FieldInfo& info, const T& member) const {
        names.insert(std::string(info.name));
        if constexpr (requires { member.front(); } && !std::is_same_v<T, std::string>) {
            game::visit_fields(member.front(), *this);
        } else if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string>) {
            game::visit_fields(member, *this);
        }
    }
};

TEST(DocumentedState, ScenarioGuideNamesEveryField) {
    game::Game game;
    game.player_bullets_list.push_back({});
    game.enemy_bullets_list.push_back({});
    game.enemies_list.push_back({});
    game::ShopState shop;
    std::set<std::string> names;
    game::visit_state(game, shop, FieldNames{names});
    const std::vector<std::string> guide =
        section(lines_of(read("docs/scenarios.md")), "## The file", "## Limits");
    std::string text;
    for (const std::string& line : guide) text += line + "\n";
    for (const std::string& name : names) {
        const bool named = text.find("`" + name + "`") != std::string::npos ||
                           text.find("{" + name + ",") != std::string::npos ||
                           text.find(" " + name + ",") != std::string::npos ||
                           text.find(" " + name + "}") != std::string::npos;
        EXPECT_TRUE(named) << name << " is not in docs/scenarios.md";
    }
}

TEST(DocumentedShop, PriceAndLimitAreTheGames) {
    const std::string offer = "for " + std::to_string(game::amulet_price) + " points (at most " +
                              std::to_string(game::max_amulet_hold) + " held)";
    EXPECT_NE(read("README.md").find(offer), std::string::npos) << offer;
    EXPECT_NE(read("packaging/org.brelvane_shooter.BrelvaneShooter.metainfo.xml").find(offer),
              std::string::npos)
        << offer;
    EXPECT_NE(read("packaging/windows/README.txt").find(offer), std::string::npos) << offer;
    const std::string each = "(" + std::to_string(game::amulet_price) + " points each, at most " +
                             std::to_string(game::max_amulet_hold) + " held)";
    EXPECT_NE(read("docs/brelvane-shooter.6").find(each), std::string::npos) << each;
}


TEST(DocumentedShop, ReliabilityNotesGiveThePrice) {
    const std::string notes = flowing(read("docs/reliability.md"));
    const std::string price = std::to_string(game::amulet_price);
    for (const std::string& phrase :
         {"B (" + price + " points for an amulet)", "by " + price + " for each amulet bought"}) {
        EXPECT_NE(notes.find(phrase), std::string::npos) << phrase;
    }
}

TEST(DocumentedState, ScenarioGuideNamesEveryStateInOrder) {
    std::string states;
    for (game::GameState state : game::ALL_STATES) {
        states += (states.empty() ? "\"" : ", \"") + std::string(game::state_name(state)) + "\"";
    }
    EXPECT_NE(flowing(read("docs/scenarios.md")).find(states), std::string::npos) << states;
}

// "1000000000" -> "1 000 000 000", as the documents write large numbers.
std::string grouped(std::int64_t number) {
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), " ");
    }
    return digits;
}

// The whole-number fields of the state and the shop that run from 0 (levels,
// score, amulets, hit points), with their ranges.
struct CountRanges {
    std::vector<game::FieldInfo>& found;
    template <typename T>
    void operator()(const game::FieldInfo& info, const T& member) const {
        if constexpr (std::is_same_v<T, int>) {
            if (info.low == 0 && info.high > 0) found.push_back(info);
        } else if constexpr (std::is_same_v<T, game::ShopState>) {
            game::visit_fields(member, *this);
        }
    }
};

TEST(DocumentedState, ScenarioGuideGivesEachCountsRange) {
    game::Game game;
    game::ShopState shop;
    std::vector<game::FieldInfo> counts;
    game::visit_state(game, shop, CountRanges{counts});
    ASSERT_FALSE(counts.empty());
    const std::vector<std::string> table =
        section(lines_of(read("docs/scenarios.md")), "| Field |", "\n");
    for (const game::FieldInfo& field : counts) {
        const std::string range = grouped(field.low) + " to " + grouped(field.high);
        const bool given = std::any_of(table.begin(), table.end(), [&](const std::string& row) {
            const std::size_t at = row.find("`" + std::string(field.name) + "`");
            return at != std::string::npos && row.find(range, at) != std::string::npos;
        });
        EXPECT_TRUE(given) << field.name << ": " << range;
    }
}

// The performance notes give the pixel sizes the fonts are fitted to with
// the real face: "(DejaVu Sans Bold, 56 / 42 / 28 / 17 px)".
TEST(DocumentedFonts, PerformanceNotesGiveTheFittedSizes) {
    const game::Fonts& fonts = support::fonts();
    const std::string sizes = "DejaVu Sans Bold, " + std::to_string(fonts.title_font.pixel_size()) +
                              " / " + std::to_string(fonts.font.pixel_size()) + " / " +
                              std::to_string(fonts.small_font.pixel_size()) + " / " +
                              std::to_string(fonts.tiny_font.pixel_size()) + " px";
    EXPECT_NE(flowing(read("docs/performance.md")).find(sizes), std::string::npos) << sizes;
}

}  // namespace
