#include <zub/pieces/share.hpp>

#include <zub/core/menus/share.hpp>

namespace zub::pieces {

ShareRequest::ShareRequest(std::string text, std::string subject)
    : m_text(std::move(text))
    , m_subject(std::move(subject))
{
}

ShareRequest&& ShareRequest::action(TextArg title, std::function<void()> action, uint8_t symbol) &&
{
    m_actions.push_back(ShareAction {
        std::move(title.source), std::make_shared<const std::function<void()>>(std::move(action)), symbol });
    return std::move(*this);
}

ShareRequest&& ShareRequest::action(ShareAction action) &&
{
    m_actions.push_back(std::move(action));
    return std::move(*this);
}

ShareRequest&& ShareRequest::anchor(std::string element_id) &&
{
    m_anchor = std::move(element_id);
    return std::move(*this);
}

bool ShareRequest::present() &&
{
    std::vector<zub::core::ShareAction> actions;
    actions.reserve(m_actions.size());
    for (const ShareAction& a : m_actions) {
        std::function<void()> run;
        if (a.action)
            run = [callback = a.action] { (*callback)(); };
        actions.push_back(zub::core::ShareAction { a.title.evaluate_untracked(), a.symbol, std::move(run) });
    }
    return zub::core::present_share(
               std::move(m_subject), std::move(m_text), std::move(actions), std::move(m_anchor))
        != 0;
}

}
