#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/pieces/text.hpp>

// Asking the platform to show its share sheet for a text (typically a link), with the
// application's own extra actions, pointing at one element of the window.
namespace zub::pieces {

// One extra action of the sheet. Its title is read when the request is presented; the symbol
// byte goes to the platform's sheet as it is.
struct ShareAction {
    TextSource title;
    std::shared_ptr<const std::function<void()>> action;
    uint8_t symbol { 0 };
};

class ShareRequest {
public:
    ShareRequest(std::string text, std::string subject);

    // Appends an action; the actions keep the order they were added in.
    ShareRequest&& action(TextArg title, std::function<void()> action, uint8_t symbol = 0) &&;
    ShareRequest&& action(ShareAction action) &&;
    // The element (by its element id) the sheet points at; replaces an earlier anchor.
    ShareRequest&& anchor(std::string element_id) &&;

    // Shows the sheet: true when the platform showed it. The actions of the previous request are
    // forgotten; these live until the next one. An anchor that no element carries is left out.
    bool present() &&;

private:
    std::string m_text;
    std::string m_subject;
    std::vector<ShareAction> m_actions;
    std::optional<std::string> m_anchor;
};

}
