#include <zub/core/dialogs/alert_responses.hpp>

#include <charconv>

namespace zub::core {

AlertResponses alert_responses(const PresentSpec::Alert& alert)
{
    AlertResponses responses;
    for (uint64_t i = 0; i < alert.buttons.size(); ++i) {
        switch (alert.buttons[i].role) {
        case ButtonRole::Cancel:
            responses.close = i;
            break;
        case ButtonRole::Destructive:
            break;
        default:
            responses.default_response = i;
            break;
        }
    }
    return responses;
}

Answer alert_answer(std::string_view response_id, const PresentSpec::Alert& alert)
{
    uint64_t index = 0;
    const char* end = response_id.data() + response_id.size();
    auto [at, error] = std::from_chars(response_id.data(), end, index);
    if (response_id.empty() || error != std::errc {} || at != end || index >= alert.buttons.size())
        return Answer::dismissed();
    return Answer::chosen(index);
}

Answer alert_escape_answer(const PresentSpec::Alert& alert)
{
    if (auto close = alert_responses(alert).close)
        return Answer::chosen(*close);
    return Answer::dismissed();
}

}
