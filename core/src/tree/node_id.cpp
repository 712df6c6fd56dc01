#include <cmath>
#include <limits>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/tree/node.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/core/tree/props.hpp>

namespace zub::core {

std::string NodeId::to_string() const { return "NodeId(" + std::to_string(key()) + ")"; }

uint64_t proposal_key(std::optional<double> value)
{
    if (!value)
        return std::numeric_limits<uint64_t>::max();
    double scaled = std::round(*value * 10.0); // halves away from zero
    if (std::isnan(scaled) || scaled <= 0.0)
        return 0;
    if (scaled >= 18446744073709551615.0)
        return std::numeric_limits<uint64_t>::max();
    return uint64_t(scaled);
}

void PieceState::recompute_picker_text()
{
    uint64_t i = selected_index > 0 ? uint64_t(selected_index) : 0;
    text = i < option_titles.size() ? option_titles[i] : std::string();
}

namespace {
    EnabledPatchProvider g_enabled_patch = nullptr;
}

void set_enabled_patch_provider(EnabledPatchProvider provider) { g_enabled_patch = provider; }

std::optional<PropsValue> enabled_patch(NodeKind kind, bool enabled)
{
    if (!g_enabled_patch)
        return std::nullopt;
    return g_enabled_patch(kind, enabled);
}

Size PlainContainerLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    if (children.empty())
        return {};
    return host.measure_child(children.front(), proposal);
}

void PlainContainerLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    Size size = host.measure_child(children.front(), SizeProposal { bounds.width, bounds.height });
    host.place_child(children.front(), Rect { 0.0, 0.0, size.width, size.height });
}

}
