// SPDX-License-Identifier: MIT
#include "support/printers.hpp"

#include "platform/hooks/hooks.hpp"

namespace {

// Writes the brackets and separators itself and leaves the form of each item to `print`, which
// must write to the same stream. An empty list gives "[]".
template <typename List, typename Print>
void print_list(const List& list, std::ostream* out, Print print) {
    *out << '[';
    // Empty until the first item is out, so a separator only ever stands between two items.
    const char* between = "";
    for (const auto& item : list) {
        *out << between;
        print(item);
        between = ", ";
    }
    *out << ']';
}

}  // namespace

namespace platform {

void PrintTo(const Event& event, std::ostream* out) {
    switch (event.kind) {
    case Event::Kind::quit: *out << "quit"; break;
    case Event::Kind::key_down: *out << key_name(event.key); break;  // a key-down by its key
    case Event::Kind::focus_lost: *out << "focus_lost"; break;
    }
}

void PrintTo(const KeySnapshot& keys, std::ostream* out) {
    print_list(keys.held, out, [out](KeyCode key) { *out << key_name(key); });
}

void PrintTo(const std::vector<Event>& events, std::ostream* out) {
    // The lambda's argument is a single Event, so this picks the overload for one event and does
    // not call itself.
    print_list(events, out, [out](const Event& event) { PrintTo(event, out); });
}

}  // namespace platform

namespace game {

void PrintTo(const FrameInput& input, std::ostream* out) {
    *out << "{t " << input.frame_time << ", held ";
    PrintTo(input.keys, out);
    *out << ", events ";
    // Unqualified in `game`, yet it reaches platform's overload: a vector's associated namespaces
    // include its element type's.
    PrintTo(input.events, out);
    *out << '}';
}

void PrintTo(const ActionRow& row, std::ostream* out) {
    *out << row.name << " (" << platform::key_name(row.key) << ")";
}

}  // namespace game
