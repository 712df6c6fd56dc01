#include <zub/core/environment/urls.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/handlers.hpp>

namespace zub::pieces {

using zub::core::EventKind;
using zub::core::NativeEvent;

namespace {
    bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
}

void follow_link(const LinkTarget& link)
{
    if (link.app_link && *link.app_link) {
        (*link.app_link)(link.target);
        return;
    }
    if (!link.target.empty() && link.target[0] == '#') {
        zub::core::navigate(std::string_view(link.target).substr(1));
        return;
    }
    zub::core::open_url(link.target);
}

void install_button_activation(
    NodeId node, std::shared_ptr<const std::function<void()>> action, ValueSource<bool> enabled)
{
    on_native_event(
        node, [action = std::move(action), enabled = std::move(enabled)](const NativeEvent& event) {
            if (event.kind != EventKind::Tap)
                return;
            if (enabled.evaluate_untracked())
                (*action)();
        });
}

void install_label_links(NodeId node, std::optional<LinkTarget> own_target,
    std::shared_ptr<const std::function<void(const std::string&)>> app_link)
{
    on_native_event(
        node, [own_target = std::move(own_target), app_link = std::move(app_link)](const NativeEvent& event) {
            if (event.kind == EventKind::LinkActivated) {
                if (const auto* url = event.as<zub::core::payload::Text>())
                    follow_link(LinkTarget { url->text, app_link });
            } else if (event.kind == EventKind::TapAt && own_target) {
                follow_link(*own_target);
            }
        });
}

TextSelection select_text(std::string_view text, uint64_t start, uint64_t end)
{
    uint64_t size = text.size();
    start = std::min(start, size);
    end = std::min(end, size);
    if (end <= start)
        return {};
    if ((start < size && is_continuation(static_cast<unsigned char>(text[start])))
        || (end < size && is_continuation(static_cast<unsigned char>(text[end]))))
        return {};
    return TextSelection { std::string(text.substr(start, end - start)), start, end };
}

void install_label_selection(
    NodeId node, std::function<std::string()> text, std::function<void(const TextSelection&)> on_select)
{
    on_native_event(
        node, [text = std::move(text), on_select = std::move(on_select)](const NativeEvent& event) {
            if (event.kind != EventKind::TextSelection)
                return;
            const auto* range = event.as<zub::core::payload::Range>();
            if (!range)
                return;
            on_select(select_text(text(), range->start, range->end));
        });
}

}
