#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <zub/core/dialogs/present_spec.hpp>

// How an alert's buttons become native responses: each button answers its position ("0", "1", …);
// the cancel button is the close response (what Escape or closing the window answers), and the
// last default button is the default response.
namespace zub::core {

struct AlertResponses {
    std::optional<uint64_t> close;
    std::optional<uint64_t> default_response;
};

AlertResponses alert_responses(const PresentSpec::Alert& alert);

// The answer for the response id the native dialog reported: the chosen button for a position of
// one of the buttons, dismissed for anything else (the toolkit's own close id among them).
Answer alert_answer(std::string_view response_id, const PresentSpec::Alert& alert);

// The answer of an alert closed without a choice: its cancel button, else dismissed.
Answer alert_escape_answer(const PresentSpec::Alert& alert);

}
