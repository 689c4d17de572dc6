#include "replay/scenario.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>

#include <nlohmann/json.hpp>

namespace replay {

namespace {

using json = nlohmann::json;

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ScenarioError(where, what);
}

std::string describe(const json& value) {
    if (value.is_number_integer()) return "a whole number";
    if (value.is_number_float()) return "a real number";
    if (value.is_boolean()) return "a truth value";
    if (value.is_string()) return "a text";
    if (value.is_array()) return "a list";
    if (value.is_object()) return "an object";
    return "null";
}

void expect(bool ok, const json& value, const std::string& where, const char* wanted) {
    if (!ok) fail(where, std::string("expected ") + wanted + ", got " + describe(value));
}

// The fields of one JSON object, with the path that names them in messages.
// Any field it does not know is refused, so a misspelt name cannot pass
// silently as "left out".
class Fields {
public:
    Fields(const json& value, std::string path, std::initializer_list<std::string_view> known)
        : value_(value), path_(std::move(path)) {
        expect(value.is_object(), value, path_.empty() ? "top level" : path_, "an object");
        for (const auto& item : value.items()) {
            if (std::find(known.begin(), known.end(), item.key()) == known.end()) {
                fail(at(item.key()), "unknown field");
            }
        }
    }

    const json* find(std::string_view name) const {
        const auto it = value_.find(name);
        return it == value_.end() ? nullptr : &*it;
    }

    const json& need(std::string_view name) const {
        const json* found = find(name);
        if (found == nullptr) fail(at(name), "missing field");
        return *found;
    }

    std::string at(std::string_view name) const {
        return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
    }

    const std::string& path() const { return path_; }

private:
    const json& value_;
    std::string path_;
};

std::string indexed(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::string range_text(long double low, long double high) {
    auto text = [](long double v) {
        if (v == std::floor(v)) return std::to_string(static_cast<long long>(v));
        return std::to_string(static_cast<double>(v));
    };
    return "(" + text(low) + " to " + text(high) + ")";
}

std::int64_t read_whole(const json& value, const std::string& where, std::int64_t low,
                        std::int64_t high) {
    expect(value.is_number_integer(), value, where, "a whole number");
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        const bool below = low > 0 && number < static_cast<std::uint64_t>(low);
        if (below || high < 0 || number > static_cast<std::uint64_t>(high)) {
            fail(where, std::to_string(number) + " is out of range " + range_text(low, high));
        }
        return static_cast<std::int64_t>(number);
    }
    const auto number = value.get<std::int64_t>();
    if (number < low || number > high) {
        fail(where, std::to_string(number) + " is out of range " + range_text(low, high));
    }
    return number;
}

int read_int(const json& value, const std::string& where, int low, int high) {
    return static_cast<int>(read_whole(value, where, low, high));
}

Millis read_time(const json& value, const std::string& where) {
    return static_cast<Millis>(read_whole(value, where, 0, static_cast<std::int64_t>(MAX_TIME)));
}

double read_real(const json& value, const std::string& where, double low, double high) {
    expect(value.is_number(), value, where, "a number");
    const auto number = value.get<double>();
    if (!std::isfinite(number) || number < low || number > high) {
        fail(where, value.dump() + " is out of range " + range_text(low, high));
    }
    return number;
}

bool read_bool(const json& value, const std::string& where) {
    expect(value.is_boolean(), value, where, "true or false");
    return value.get<bool>();
}

const std::string& read_text(const json& value, const std::string& where) {
    expect(value.is_string(), value, where, "a text");
    return value.get_ref<const std::string&>();
}

const json& read_list(const json& value, const std::string& where) {
    expect(value.is_array(), value, where, "a list");
    return value;
}

game::Direction read_direction(const json& value, const std::string& where) {
    const std::string& name = read_text(value, where);
    const auto dir = game::direction_from_name(name);
    if (!dir) fail(where, "unknown direction '" + name + "' (up, down, left or right)");
    return *dir;
}

game::EnemyType read_enemy_type(const json& value, const std::string& where) {
    const std::string& name = read_text(value, where);
    const auto type = game::enemy_type_from_name(name);
    if (!type) fail(where, "unknown enemy type '" + name + "' (red, blue, white or pink)");
    return *type;
}

platform::KeyCode read_key(const json& value, const std::string& where) {
    const std::string& name = read_text(value, where);
    // SDL reads a C string: an embedded NUL would quietly cut the name short.
    const auto key = name.find('\0') == std::string::npos ? platform::key_from_name(name)
                                                          : std::nullopt;
    if (!key) fail(where, "unknown key name '" + name + "'");
    return *key;
}

int read_position(const json& value, const std::string& where) {
    return read_int(value, where, -MAX_POSITION, MAX_POSITION);
}

double read_real_position(const json& value, const std::string& where) {
    return read_real(value, where, -MAX_POSITION, MAX_POSITION);
}

template <typename Record, typename ReadOne>
std::vector<Record> read_records(const json& value, const std::string& where, ReadOne read_one) {
    std::vector<Record> records;
    const json& list = read_list(value, where);
    for (std::size_t i = 0; i < list.size(); ++i) records.push_back(read_one(list[i], indexed(where, i)));
    return records;
}

game::PlayerBullet read_player_bullet(const json& value, const std::string& where) {
    const Fields f(value, where, {"x", "y", "dx", "dy"});
    game::PlayerBullet bullet{read_position(f.need("x"), f.at("x")),
                              read_position(f.need("y"), f.at("y")),
                              read_int(f.need("dx"), f.at("dx"), -1, 1),
                              read_int(f.need("dy"), f.at("dy"), -1, 1)};
    if ((bullet.dx != 0) == (bullet.dy != 0)) {
        fail(where, "the step needs exactly one non-zero component, got dx " +
                        std::to_string(bullet.dx) + " and dy " + std::to_string(bullet.dy));
    }
    return bullet;
}

game::EnemyBullet read_enemy_bullet(const json& value, const std::string& where) {
    const Fields f(value, where, {"x", "y", "type"});
    return {read_real_position(f.need("x"), f.at("x")),
            read_real_position(f.need("y"), f.at("y")),
            read_enemy_type(f.need("type"), f.at("type"))};
}

game::Enemy read_enemy(const json& value, const std::string& where) {
    const Fields f(value, where, {"x", "y", "type", "hp"});
    game::Enemy enemy{read_position(f.need("x"), f.at("x")),
                      read_real_position(f.need("y"), f.at("y")),
                      read_enemy_type(f.need("type"), f.at("type")), 0};
    // Health only ever falls, and an enemy at 0 is already gone.
    const int health = game::enemy_type(enemy.type).health;
    enemy.hp = health;
    if (const json* hp = f.find("hp")) enemy.hp = read_int(*hp, f.at("hp"), 1, health);
    return enemy;
}

PlayerSetup read_player(const json& value, const std::string& where) {
    const Fields f(value, where, {"x", "y", "current_dir"});
    PlayerSetup player;
    if (const json* v = f.find("x")) player.x = read_position(*v, f.at("x"));
    if (const json* v = f.find("y")) player.y = read_position(*v, f.at("y"));
    if (const json* v = f.find("current_dir")) player.current_dir = read_direction(*v, f.at("current_dir"));
    return player;
}

ShopSetup read_shop(const json& value, const std::string& where) {
    const Fields f(value, where, {"amulet_num", "hp_num", "shop_open", "tip_text", "tip_show_time"});
    ShopSetup shop;
    if (const json* v = f.find("amulet_num")) {
        shop.amulet_num = read_int(*v, f.at("amulet_num"), 0, game::max_amulet_hold);
    }
    if (const json* v = f.find("hp_num")) shop.hp_num = read_int(*v, f.at("hp_num"), 0, game::max_hp);
    if (const json* v = f.find("shop_open")) shop.shop_open = read_bool(*v, f.at("shop_open"));
    if (const json* v = f.find("tip_text")) shop.tip_text = read_text(*v, f.at("tip_text"));
    if (const json* v = f.find("tip_show_time")) shop.tip_show_time = read_time(*v, f.at("tip_show_time"));
    return shop;
}

// The game's own invariants, on the state the set-up leaves (start-up values
// for whatever it does not name): the loop relies on them and never checks.
void check_invariants(const Setup& setup) {
    const int level = setup.current_level_num.value_or(0);
    const bool active = setup.game_active_flag.value_or(false);
    const bool shop_open = setup.shop.shop_open.value_or(false);
    const int hp = setup.shop.hp_num.value_or(game::ShopState{}.hp_num);
    if (active && !game::is_level(level)) {
        fail("setup.game_active_flag", "the game can be active only on level 1, 2 or 3, not on level " +
                                           std::to_string(level));
    }
    if (shop_open && !active) {
        fail("setup.shop.shop_open", "the shop can be open only while the game is active");
    }
    // A game ends as soon as its last hit point goes, so play never runs on 0.
    if (active && hp < 1) fail("setup.shop.hp_num", "an active game needs at least 1 hit point");
}

Setup read_setup(const json& value, const std::string& where) {
    const Fields f(value, where,
                   {"running", "current_level_num", "game_active_flag", "score_num",
                    "enemy_spawn_timer_num", "enemy_shoot_timer_num", "hit_happened", "player",
                    "shop", "player_bullets_list", "enemy_bullets_list", "enemies_list"});
    Setup setup;
    if (const json* v = f.find("running")) setup.running = read_bool(*v, f.at("running"));
    if (const json* v = f.find("current_level_num")) {
        setup.current_level_num = read_int(*v, f.at("current_level_num"), 0, 3);
    }
    if (const json* v = f.find("game_active_flag")) {
        setup.game_active_flag = read_bool(*v, f.at("game_active_flag"));
    }
    if (const json* v = f.find("score_num")) setup.score_num = read_int(*v, f.at("score_num"), 0, MAX_SCORE);
    if (const json* v = f.find("enemy_spawn_timer_num")) {
        setup.enemy_spawn_timer_num = read_time(*v, f.at("enemy_spawn_timer_num"));
    }
    if (const json* v = f.find("enemy_shoot_timer_num")) {
        setup.enemy_shoot_timer_num = read_time(*v, f.at("enemy_shoot_timer_num"));
    }
    if (const json* v = f.find("hit_happened")) setup.hit_happened = read_time(*v, f.at("hit_happened"));
    if (const json* v = f.find("player")) setup.player = read_player(*v, f.at("player"));
    if (const json* v = f.find("shop")) setup.shop = read_shop(*v, f.at("shop"));
    if (const json* v = f.find("player_bullets_list")) {
        setup.player_bullets_list =
            read_records<game::PlayerBullet>(*v, f.at("player_bullets_list"), read_player_bullet);
    }
    if (const json* v = f.find("enemy_bullets_list")) {
        setup.enemy_bullets_list =
            read_records<game::EnemyBullet>(*v, f.at("enemy_bullets_list"), read_enemy_bullet);
    }
    if (const json* v = f.find("enemies_list")) {
        setup.enemies_list = read_records<game::Enemy>(*v, f.at("enemies_list"), read_enemy);
    }
    check_invariants(setup);
    return setup;
}

std::vector<platform::KeyCode> read_held(const json& value, const std::string& where) {
    std::vector<platform::KeyCode> held;
    const json& list = read_list(value, where);
    for (std::size_t i = 0; i < list.size(); ++i) held.push_back(read_key(list[i], indexed(where, i)));
    return held;
}

std::vector<platform::Event> read_events(const json& value, const std::string& where) {
    std::vector<platform::Event> events;
    const json& list = read_list(value, where);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string at = indexed(where, i);
        if (list[i].is_string() && list[i].get_ref<const std::string&>() == "quit") {
            events.push_back({platform::Event::Kind::quit, 0});
        } else {
            events.push_back({platform::Event::Kind::key_down, read_key(list[i], at)});
        }
    }
    return events;
}

// `previous` is the time of the last frame played before this entry (0, the
// clock at start-up, before the first).
ScenarioFrame read_frame(const json& value, const std::string& where, Millis previous) {
    const Fields f(value, where, {"t", "dt", "repeat", "held", "events", "capture"});
    ScenarioFrame frame;
    const json* t = f.find("t");
    const json* dt = f.find("dt");
    if (t != nullptr && dt != nullptr) fail(f.at("dt"), "give either t or dt, not both");
    if (t != nullptr) {
        frame.t = read_time(*t, f.at("t"));
        if (frame.t < previous) {
            fail(f.at("t"), "frame time " + std::to_string(frame.t) +
                                " is earlier than the previous frame time " + std::to_string(previous));
        }
    } else {
        if (dt != nullptr) frame.step = read_time(*dt, f.at("dt"));
        if (frame.step > MAX_TIME - previous) {
            fail(f.at("dt"), "the frame time passes the largest frame time " + std::to_string(MAX_TIME));
        }
        frame.t = previous + frame.step;
    }
    if (const json* v = f.find("repeat")) {
        frame.repeat = read_whole(*v, f.at("repeat"), 1, MAX_REPEAT);
        const auto more = static_cast<Millis>(frame.repeat - 1);
        if (frame.step != 0 && more > (MAX_TIME - frame.t) / frame.step) {
            fail(f.at("repeat"), "the repeated frames pass the largest frame time " +
                                     std::to_string(MAX_TIME));
        }
    }
    if (const json* v = f.find("held")) frame.held = read_held(*v, f.at("held"));
    if (const json* v = f.find("events")) frame.events = read_events(*v, f.at("events"));
    if (const json* v = f.find("capture")) frame.capture = read_bool(*v, f.at("capture"));
    return frame;
}

// "[json.exception.out_of_range.406] number overflow" -> "number overflow"
std::string without_prefix(const std::string& message) {
    const auto end = message.rfind("] ", message.find(' '));
    const bool tagged = !message.empty() && message.front() == '[' && end != std::string::npos;
    return tagged ? message.substr(end + 2) : message;
}

json parse_json(std::string_view text) {
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::parse_error& error) {
        // nlohmann says "[json.exception.parse_error.101] parse error at line
        // 1, column 4: syntax error ..."; keep the position and the reason.
        const std::string message = error.what();
        const std::string marker = " at ";
        const auto at = message.find(marker);
        const auto colon = at == std::string::npos ? std::string::npos : message.find(": ", at);
        if (colon != std::string::npos) {
            fail(message.substr(at + marker.size(), colon - at - marker.size()),
                 "invalid JSON: " + message.substr(colon + 2));
        }
        fail("byte " + std::to_string(error.byte), "invalid JSON: " + without_prefix(message));
    } catch (const json::exception& error) {
        // A number too large for a double: nlohmann gives no position.
        fail("JSON text", "invalid JSON: " + without_prefix(error.what()));
    }
}

}  // namespace

Scenario parse_scenario(std::string_view json_text) {
    try {
        const json document = parse_json(json_text);
        const Fields f(document, "", {"seed", "setup", "frames"});
        Scenario scenario;
        if (const json* v = f.find("seed")) {
            expect(v->is_number_integer(), *v, "seed", "a whole number");
            if (!v->is_number_unsigned()) fail("seed", v->dump() + " is out of range (0 to 2^64 - 1)");
            scenario.seed = v->get<std::uint64_t>();
        }
        if (const json* v = f.find("setup")) scenario.setup = read_setup(*v, "setup");
        const json& frames = read_list(f.need("frames"), "frames");
        if (frames.empty()) fail("frames", "a scenario needs at least one frame");
        Millis previous = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            ScenarioFrame frame = read_frame(frames[i], indexed("frames", i), previous);
            previous = frame.t + frame.step * static_cast<Millis>(frame.repeat - 1);
            scenario.frames.push_back(std::move(frame));
        }
        return scenario;
    } catch (const ScenarioError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw ScenarioError("top level", "out of memory while reading the scenario");
    } catch (const std::exception& error) {
        // Every check above comes before the access it guards; this is the
        // net that keeps the promise of one exception type regardless.
        throw ScenarioError("top level", std::string("unreadable scenario: ") + error.what());
    }
}

void apply_setup(const Setup& setup, game::Game& game, game::ShopState& shop) {
    if (setup.running) game.running = *setup.running;
    if (setup.current_level_num) game.current_level_num = *setup.current_level_num;
    if (setup.game_active_flag) game.game_active_flag = *setup.game_active_flag;
    if (setup.score_num) game.score_num = *setup.score_num;
    if (setup.enemy_spawn_timer_num) game.enemy_spawn_timer_num = *setup.enemy_spawn_timer_num;
    if (setup.enemy_shoot_timer_num) game.enemy_shoot_timer_num = *setup.enemy_shoot_timer_num;
    if (setup.hit_happened) game.hit_happened = *setup.hit_happened;
    if (setup.player.x) game.game_player.x = *setup.player.x;
    if (setup.player.y) game.game_player.y = *setup.player.y;
    if (setup.player.current_dir) game.game_player.current_dir = *setup.player.current_dir;
    if (setup.shop.amulet_num) shop.amulet_num = *setup.shop.amulet_num;
    if (setup.shop.hp_num) shop.hp_num = *setup.shop.hp_num;
    if (setup.shop.shop_open) shop.shop_open = *setup.shop.shop_open;
    if (setup.shop.tip_text) shop.tip_text = *setup.shop.tip_text;
    if (setup.shop.tip_show_time) shop.tip_show_time = *setup.shop.tip_show_time;
    if (setup.player_bullets_list) game.player_bullets_list = *setup.player_bullets_list;
    if (setup.enemy_bullets_list) game.enemy_bullets_list = *setup.enemy_bullets_list;
    if (setup.enemies_list) game.enemies_list = *setup.enemies_list;
}

}  // namespace replay
