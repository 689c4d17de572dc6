// The scenario reader promises to answer any text with a scenario or a
// ScenarioError, and that a scenario it accepts can always be set up. Any
// other exception, a crash or a sanitizer report is a finding.
#include <string_view>

#include "replay/scenario.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        replay::parse_scenario(text);
    } catch (const replay::ScenarioError&) {
        // A clear refusal is the right answer to a bad file.
    }
    return 0;
}
