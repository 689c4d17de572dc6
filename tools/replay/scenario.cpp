// SPDX-License-Identifier: MIT
#include "replay/scenario.hpp"
#include "platform/hooks/hooks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>
#include <set>

#include <nlohmann/json.hpp>

#include "game/state_fields.hpp"
#include "game/state_rules.hpp"
#include "platform/shown.hpp"

namespace replay {

using platform::quote;
using platform::shown;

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

std::string field_path(const std::string& path, std::string_view name) {
    return path.empty() ? std::string(name) : path + "." + std::string(name);
}

// Refuses an object with a field `known` does not name, so a misspelt name
// cannot pass silently as "left out".
template <typename Known>
void refuse_unknown(const json& value, const std::string& path, Known known) {
    expect(value.is_object(), value, path.empty() ? "top level" : path, "an object");
    for (const auto& item : value.items()) {
        if (!known(std::string_view(item.key()))) fail(field_path(path, shown(item.key())), "unknown field");
    }
}

// The fields of one JSON object, with the path that names them in messages.
class Fields {
public:
    Fields(const json& value, std::string path, std::initializer_list<std::string_view> known)
        : value_(value), path_(std::move(path)) {
        refuse_unknown(value, path_, [&](std::string_view name) {
            return std::find(known.begin(), known.end(), name) != known.end();
        });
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

    std::string at(std::string_view name) const { return field_path(path_, name); }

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
    // Appended piece by piece: GCC 12's -O3 analysis of a chain of `+` on
    // temporaries reports an overlap (-Wrestrict) that cannot happen.
    std::string range = "(";
    range += text(low);
    range += " to ";
    range += text(high);
    range += ')';
    return range;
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

// Readers return values, not references into the document: a reference
// returned from a call that also took a temporary (the `where` text) reads as
// possibly dangling to GCC 14, and copying a name costs nothing here.
std::string read_text(const json& value, const std::string& where) {
    expect(value.is_string(), value, where, "a text");
    return value.get<std::string>();
}

void expect_list(const json& value, const std::string& where) {
    expect(value.is_array(), value, where, "a list");
}

game::Direction read_direction(const json& value, const std::string& where) {
    const std::string name = read_text(value, where);
    const auto dir = game::direction_from_name(name);
    if (!dir) fail(where, "unknown direction " + quote(name) + " (up, down, left or right)");
    return *dir;
}

game::EnemyType read_enemy_type(const json& value, const std::string& where) {
    const std::string name = read_text(value, where);
    const auto type = game::enemy_type_from_name(name);
    if (!type) fail(where, "unknown enemy type " + quote(name) + " (red, blue, white or pink)");
    return *type;
}

platform::KeyCode read_key(const json& value, const std::string& where) {
    const std::string name = read_text(value, where);
    if (name.size() > MAX_KEY_NAME) {
        fail(where, "key name longer than " + std::to_string(MAX_KEY_NAME) + " bytes: " + quote(name));
    }
    // SDL reads a C string: an embedded NUL would quietly cut the name short.
    const auto key = name.find('\0') == std::string::npos ? platform::key_from_name(name)
                                                          : std::nullopt;
    if (!key) fail(where, "unknown key name " + quote(name));
    return *key;
}

// How the font draws the text is checked when the fonts are made (see the
// runner); here, what needs no font.
std::string read_tip(const json& value, const std::string& where, std::size_t longest) {
    const std::string text = read_text(value, where);
    if (text.size() > longest) {
        fail(where, "a text of " + std::to_string(text.size()) + " bytes; the longest tip is " +
                        std::to_string(longest));
    }
    return text;
}

// The names a set-up may give in a record, by the game's list of its fields.
template <typename Record>
std::vector<std::string_view> settable_names(const Record& record) {
    std::vector<std::string_view> names;
    game::visit_fields(record, [&](const game::FieldInfo& info, const auto&) {
        if (info.setting != game::Setting::derived) names.push_back(info.name);
    });
    return names;
}

template <typename Record>
void read_record(const json& value, const std::string& where, Record& record);

// Reads one field of an object in the file onto its member, as the game's
// list of fields (state_fields.hpp) describes it. Fields are read in the
// list's order.
class FieldReader {
public:
    FieldReader(const json& object, std::string path) : object_(object), path_(std::move(path)) {}

    template <typename T>
    void operator()(const game::FieldInfo& info, T& member) const {
        const auto it = object_.find(info.name);
        const std::string at = field_path(path_, info.name);
        if (it == object_.end()) {
            if (info.setting == game::Setting::required) fail(at, "missing field");
            return;
        }
        read_value(*it, at, info, member);
    }

private:
    template <typename T>
    static void read_value(const json& v, const std::string& at, const game::FieldInfo& info,
                           T& member) {
        if constexpr (std::is_same_v<T, bool>) {
            member = read_bool(v, at);
        } else if constexpr (std::is_same_v<T, int>) {
            member = read_int(v, at, static_cast<int>(info.low), static_cast<int>(info.high));
        } else if constexpr (std::is_same_v<T, Millis>) {
            member = static_cast<Millis>(read_whole(v, at, info.low, info.high));
        } else if constexpr (std::is_same_v<T, double>) {
            member = read_real(v, at, static_cast<double>(info.low), static_cast<double>(info.high));
        } else if constexpr (std::is_same_v<T, game::Direction>) {
            member = read_direction(v, at);
        } else if constexpr (std::is_same_v<T, game::EnemyType>) {
            member = read_enemy_type(v, at);
        } else if constexpr (std::is_same_v<T, std::string>) {
            member = read_tip(v, at, static_cast<std::size_t>(info.high));
        } else if constexpr (requires { member.push_back(member.front()); }) {
            expect_list(v, at);
            member.clear();
            for (std::size_t i = 0; i < v.size(); ++i) {
                typename T::value_type record{};
                read_record(v[i], indexed(at, i), record);
                member.push_back(record);
            }
        } else {
            read_record(v, at, member);
        }
    }

    const json& object_;
    std::string path_;
};

// An enemy whose set-up leaves out "hp" has its kind's full health.
template <typename Record>
void complete(const json&, Record&) {}
void complete(const json& value, game::Enemy& enemy) {
    if (!value.contains("hp")) enemy.hp = game::enemy_type(enemy.type).health;
}

// Refuses an object with a field the set-up cannot give, so a misspelt name
// cannot pass silently as "left out", then reads the fields it gives.
template <typename Record>
void read_record(const json& value, const std::string& where, Record& record) {
    const std::vector<std::string_view> known = settable_names(record);
    refuse_unknown(value, where, [&](std::string_view name) {
        return std::find(known.begin(), known.end(), name) != known.end();
    });
    game::visit_fields(record, FieldReader(value, where));
    complete(value, record);
}

// The loop relies on the game's state rules and never checks them, so a
// set-up that breaks one is refused at the field the rule names.
void read_setup(const json& value, StartState& start) {
    std::vector<std::string_view> known;
    game::visit_state(start.game, start.shop, [&](const game::FieldInfo& info, const auto&) {
        known.push_back(info.name);
    });
    refuse_unknown(value, "setup", [&](std::string_view name) {
        return std::find(known.begin(), known.end(), name) != known.end();
    });
    game::visit_state(start.game, start.shop, FieldReader(value, "setup"));
    if (const auto rule = game::broken_state_rule(start.game, start.shop)) {
        fail("setup." + rule->field, rule->what);
    }
}

// A frame's keys, held or pressed: a keyboard has a few dozen at most, and
// each pressed Space adds a bullet that every later frame moves and traces.
void expect_keys(const json& value, const std::string& where) {
    expect_list(value, where);
    if (value.size() > MAX_FRAME_KEYS) {
        fail(where, std::to_string(value.size()) + " keys in one frame; at most " +
                        std::to_string(MAX_FRAME_KEYS));
    }
}

std::vector<platform::KeyCode> read_held(const json& value, const std::string& where) {
    std::vector<platform::KeyCode> held;
    expect_keys(value, where);
    for (std::size_t i = 0; i < value.size(); ++i) held.push_back(read_key(value[i], indexed(where, i)));
    return held;
}

std::vector<platform::Event> read_events(const json& value, const std::string& where) {
    std::vector<platform::Event> events;
    expect_keys(value, where);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string at = indexed(where, i);
        if (value[i].is_string() && value[i].get_ref<const std::string&>() == "quit") {
            events.push_back({platform::Event::Kind::quit, 0});
        } else {
            events.push_back({platform::Event::Kind::key_down, read_key(value[i], at)});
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

// "line 2, column 7" of the byte at `offset`.
std::string position_in(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, offset);
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column = line_start == std::string_view::npos ? offset + 1 : offset - line_start;
    const auto lines = std::count(before.begin(), before.end(), '\n');
    return "line " + std::to_string(lines + 1) + ", column " + std::to_string(column);
}

// nlohmann's message without its tag and its own position:
// "[json.exception.parse_error.101] parse error at line 1, column 4: syntax
// error ..." -> "syntax error ...",
// "[json.exception.out_of_range.406] number overflow ..." -> "number overflow ...".
std::string without_position(const std::string& message) {
    const auto end = message.rfind("] ", message.find(' '));
    const bool tagged = !message.empty() && message.front() == '[' && end != std::string::npos;
    std::string text = tagged ? message.substr(end + 2) : message;
    if (text.rfind("parse error", 0) == 0) {
        if (const auto colon = text.find(": "); colon != std::string::npos) text.erase(0, colon + 2);
    }
    return text;
}

bool whole_number_text(const std::string& text) {
    const std::size_t digits = !text.empty() && text.front() == '-' ? 1 : 0;
    return text.size() > digits &&
           text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// Builds the document as nlohmann's own reader does, but refuses what that
// reader lets through: a field named twice in one object (the last would
// win), nesting deeper than MAX_DEPTH or more than MAX_VALUES values (the
// document's size in memory, refused before it is built), and a whole number
// too large for 64 bits (it would pass for a real number). Each refusal names
// the path of the value at fault.
class StrictReader : public nlohmann::detail::json_sax_dom_parser<json> {
    using Base = nlohmann::detail::json_sax_dom_parser<json>;

public:
    StrictReader(json& document, std::string_view text) : Base(document, true), text_(text) {}

    bool null() { value(); return Base::null(); }
    bool boolean(bool v) { value(); return Base::boolean(v); }
    bool number_integer(json::number_integer_t v) { value(); return Base::number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { value(); return Base::number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& text) {
        value();
        if (whole_number_text(text)) fail(where(), shown(text) + " is out of range");
        return Base::number_float(v, text);
    }
    bool string(json::string_t& v) { value(); return Base::string(v); }
    bool binary(json::binary_t& v) { value(); return Base::binary(v); }
    bool start_object(std::size_t size) { open(false); return Base::start_object(size); }
    bool end_object() { close(); return Base::end_object(); }
    bool start_array(std::size_t size) { open(true); return Base::start_array(size); }
    bool end_array() { close(); return Base::end_array(); }
    // Every fault of the JSON itself, with the position of its byte and the
    // part of the input it quotes cut like any other.
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        std::string message = without_position(error.what());
        if (const auto at = message.find("'" + token + "'"); !token.empty() && at != std::string::npos) {
            message.replace(at + 1, token.size(), shown(token));
        }
        // nlohmann counts the bytes read; a number too large is named where it starts.
        const bool overflow = error.id == 406;
        const std::size_t read = position > 0 ? position - 1 : 0;
        const std::size_t offset = overflow && token.size() <= position ? position - token.size() : read;
        fail(position_in(text_, std::min(offset, text_.size())), "invalid JSON: " + message);
    }
    bool key(json::string_t& name) {
        Level& object = levels_.back();
        object.key = name;
        if (!object.keys.insert(name).second) fail(where(), "the field is given twice");
        return Base::key(name);
    }

private:
    struct Level {
        bool list = false;
        std::size_t count = 0;  // values so far, in a list
        std::string key;        // the field being read, in an object
        std::set<std::string> keys;
    };

    // The path of the value being read, as the scenario's messages name it.
    std::string where() const {
        std::string path;
        for (const Level& level : levels_) {
            path = level.list ? indexed(path, level.count - 1) : field_path(path, shown(level.key));
        }
        return path.empty() ? "top level" : path;
    }

    void value() {
        if (!levels_.empty() && levels_.back().list) ++levels_.back().count;
        if (++values_ > MAX_VALUES) {
            fail(where(), "more than " + std::to_string(MAX_VALUES) + " values in the file");
        }
    }

    void open(bool list) {
        value();
        if (levels_.size() == MAX_DEPTH) {
            fail(where(), "lists and objects nested deeper than " + std::to_string(MAX_DEPTH));
        }
        levels_.push_back({list, 0, {}, {}});
    }

    void close() { levels_.pop_back(); }

    std::string_view text_;
    std::vector<Level> levels_;
    std::size_t values_ = 0;
};

// The document, taken apart from its leaves up when it goes. nlohmann's own
// destructor first gathers a list or object's children on a heap stack of
// its own, which fails when memory has run out, and a failure in a
// destructor while an exception unwinds ends the tool; an empty one needs
// none. The depth is bounded by MAX_DEPTH, so the recursion is too.
struct Document {
    json value;
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document() { dismantle(value); }

    static void dismantle(json& node) noexcept {
        if (node.is_array()) {
            auto& items = node.get_ref<json::array_t&>();
            while (!items.empty()) {
                dismantle(items.back());
                items.pop_back();
            }
        } else if (node.is_object()) {
            auto& fields = node.get_ref<json::object_t&>();
            while (!fields.empty()) {
                const auto last = std::prev(fields.end());
                dismantle(last->second);
                fields.erase(last);
            }
        }
    }
};

void parse_json(std::string_view text, Document& document) {
    if (text.size() > MAX_FILE_BYTES) {
        fail("file", "larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
    }
    // nlohmann takes a NUL byte for the end of the text and ignores the rest.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        fail(position_in(text, nul), "invalid JSON: a NUL byte");
    }
    StrictReader reader(document.value, text);
    json::sax_parse(text.begin(), text.end(), &reader);
}

}  // namespace

Scenario parse_scenario(std::string_view json_text) {
    try {
        Document parsed;
        parse_json(json_text, parsed);
        const json& document = parsed.value;
        const Fields f(document, "", {"seed", "setup", "frames"});
        Scenario scenario;
        if (const json* v = f.find("seed")) {
            expect(v->is_number_integer(), *v, "seed", "a whole number");
            // -0 is read as a signed whole number, and is 0 all the same.
            const bool negative = !v->is_number_unsigned() && v->get<std::int64_t>() < 0;
            if (negative) fail("seed", v->dump() + " is out of range (0 to 2^64 - 1)");
            scenario.seed = v->is_number_unsigned() ? v->get<std::uint64_t>() : 0;
        }
        if (const json* v = f.find("setup")) read_setup(*v, scenario.start);
        const json& frames = f.need("frames");
        expect_list(frames, "frames");
        if (frames.empty()) fail("frames", "a scenario needs at least one frame");
        Millis previous = 0;
        std::int64_t total = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            ScenarioFrame frame = read_frame(frames[i], indexed("frames", i), previous);
            total += frame.repeat;
            if (total > MAX_FRAMES) {
                fail(indexed("frames", i), "the scenario plays more than " +
                                               std::to_string(MAX_FRAMES) + " frames");
            }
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

}  // namespace replay
