// SPDX-License-Identifier: MIT
// Compares an expected trace with the one a replay wrote and, where they part,
// names the frame and the field that differ with both values:
//   frame 12 (line 12): shop.hp_num is 0, expected 1
// rather than two whole lines of some 500 characters each.
//   trace_diff EXPECTED ACTUAL    exit status 0 when they are the same, 1 when not
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

// Throws when the file cannot be opened, which main turns into status 2. An empty file gives no
// lines.
std::vector<std::string> read_lines(const char* path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Drops the carriage return of a CRLF ending, so traces that differ only in line endings
        // compare equal.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The root's path is empty and gets no leading dot: "" and "shop" give "shop", then "hp_num" gives
// "shop.hp_num".
std::string joined(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
}

// `what` is the rest of a sentence that starts with `field`; describe joins the two with a space.
struct Difference {
    std::string field;
    std::string what;
};

// The first place where `actual` parts from `expected`, in the expected order.
std::optional<Difference> first_difference(const json& expected, const json& actual,
                                           const std::string& path) {
    // Members are matched by name, so the same members in another order are no difference.
    if (expected.is_object() && actual.is_object()) {
        for (const auto& [name, value] : expected.items()) {
            if (!actual.contains(name)) return Difference{joined(path, name), "is missing"};
            if (auto found = first_difference(value, actual[name], joined(path, name)))
                return found;
        }
        // Reached only when every expected member is present and equal, so all that can be left is
        // a name too many.
        for (const auto& [name, value] : actual.items()) {
            if (!expected.contains(name)) return Difference{joined(path, name), "is not expected"};
        }
        return std::nullopt;
    }
    if (expected.is_array() && actual.is_array()) {
        // The shared positions go first: [1, 2] against [1, 3, 4] reports element [1], not the
        // lengths.
        for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
            const std::string at = path + "[" + std::to_string(i) + "]";
            if (auto found = first_difference(expected[i], actual[i], at)) return found;
        }
        if (expected.size() != actual.size()) {
            return Difference{path, "has " + std::to_string(actual.size()) + " records, expected " +
                                        std::to_string(expected.size())};
        }
        return std::nullopt;
    }
    // Plain values, and pairs of different kinds such as an object against a number. Comparing the
    // dumped text keeps 1 and 1.0 apart, which the library's own == treats as equal.
    if (expected.dump() == actual.dump()) return std::nullopt;
    return Difference{path, "is " + actual.dump() + ", expected " + expected.dump()};
}

// Called only for two lines whose text differs. `line` counts from 1.
std::string describe(const std::string& expected, const std::string& actual, std::size_t line) {
    const std::string where = "line " + std::to_string(line);
    try {
        const json want = json::parse(expected);
        const json got = json::parse(actual);
        // Names the frame from the expected side; without a "frame" member the line number stands
        // alone.
        const std::string frame =
            want.contains("frame") ? "frame " + want["frame"].dump() + " (" + where + ")" : where;
        if (const auto found = first_difference(want, got, "")) {
            return frame + ": " + found->field + " " + found->what;
        }
        // The texts differ but the values do not, as with other spacing or member order.
        return frame + ": the same values, written differently";
    } catch (const json::exception&) {
        return where + ": not both JSON, and they differ";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: trace_diff EXPECTED ACTUAL\n";
        // Status 2 means that no comparison was made, apart from 1 for traces that differ.
        return 2;
    }
    try {
        const std::vector<std::string> expected = read_lines(argv[1]);
        const std::vector<std::string> actual = read_lines(argv[2]);
        for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
            if (expected[i] != actual[i]) {
                std::cout << describe(expected[i], actual[i], i + 1) << '\n';
                return 1;
            }
        }
        // Every shared line matched, so one trace is the start of the other.
        if (expected.size() != actual.size()) {
            std::cout << "the trace has " << actual.size() << " lines, expected " << expected.size()
                      << '\n';
            return 1;
        }
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "trace_diff: " << failure.what() << '\n';
        return 2;
    }
}
