#include <algorithm>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/pager.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/pager.hpp>

namespace zub::pieces {

using zub::core::EventKind;
using zub::core::NativeEvent;
using zub::core::NativeTree;
using zub::spec::PagerReport;

namespace {
    // Takes the size it is offered (nothing on an axis without an offer) and lays every page over
    // the whole of it.
    class StackedPagesLayout final : public zub::core::Layout {
    public:
        zub::core::Size measure(zub::core::LayoutHost&, const std::vector<NodeId>&,
            const zub::core::SizeProposal& proposal) override
        {
            return { proposal.width.value_or(0.0), proposal.height.value_or(0.0) };
        }
        void place(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
            const zub::core::Rect& bounds) override
        {
            for (NodeId child : children)
                host.place_child(child, { 0.0, 0.0, bounds.width, bounds.height });
        }
    };

    zub::core::LayoutTraits expanding()
    {
        zub::core::LayoutTraits traits;
        traits.expand_width = true;
        traits.expand_height = true;
        return traits;
    }

    std::optional<size_t> index_of(const std::vector<uint64_t>& pages, uint64_t key)
    {
        auto found = std::find(pages.begin(), pages.end(), key);
        if (found == pages.end())
            return std::nullopt;
        return size_t(found - pages.begin());
    }

    // Moves the model only when it stands elsewhere (a NaN stands nowhere).
    void move_position(const Binding<double>& position, double to)
    {
        if (!(position.get() == to))
            position.set(to);
    }

    // The report text an event carries: the named event's text, or the text of a text event.
    const std::string* report_text(const NativeEvent& event)
    {
        if (event.kind == EventKind::Named) {
            if (const auto* named = event.as<zub::core::payload::Named>())
                return &named->name;
            return nullptr;
        }
        if (const auto* text = event.as<zub::core::payload::Text>())
            return &text->text;
        return nullptr;
    }

    void handle_report(const PagerHandlerState& handler, const std::string& text)
    {
        std::optional<PagerReport> report = zub::spec::parse_pager_report(text);
        if (!report || report->epoch != handler.state.get_untracked().epoch)
            return;
        switch (report->kind) {
        case PagerReport::Kind::Begin:
            handler.swiping.set(true);
            break;
        case PagerReport::Kind::Settle:
            if (report->argument) {
                if (std::optional<uint64_t> key = zub::spec::parse_report_number(*report->argument)) {
                    // Read again: the page set may have changed since the check above.
                    PagerState now = handler.state.get_untracked();
                    if (now.epoch == report->epoch && index_of(now.pages, *key) && handler.on_select)
                        (*handler.on_select)(*key);
                }
            }
            handler.swiping.set(false);
            break;
        case PagerReport::Kind::Progress:
            if (report->argument && handler.position)
                if (std::optional<double> at = zub::spec::parse_report_position(*report->argument))
                    move_position(*handler.position, *at);
            break;
        case PagerReport::Kind::Other:
            break;
        }
    }
}

bool page_visible(const PagerState& state, uint64_t key)
{
    return state.selected == key && index_of(state.pages, key).has_value();
}

void handle_pager_event(const PagerHandlerState& handler, const NativeEvent& event)
{
    if (event.kind == EventKind::Selected) {
        const auto* index = event.as<zub::core::payload::Signed>();
        // A tap the control reports while the user swipes must not fight the swipe.
        if (!index || handler.swiping.get_untracked() || index->value < 0)
            return;
        PagerState state = handler.state.get_untracked();
        if (uint64_t(index->value) < state.pages.size() && handler.on_select)
            (*handler.on_select)(state.pages[size_t(index->value)]);
        return;
    }
    if (const std::string* text = report_text(event))
        handle_report(handler, *text);
}

NodeId Pager::build(NodeId parent)
{
    if (m_built)
        panic_built_twice("Pager");
    m_built = true;
    bool native = zub::core::with_tree([](NativeTree& tree) {
        return tree.native_support(zub::core::Cap::Pager);
    }) == zub::core::Support::Native;

    zub::core::NewNode top;
    zub::core::PropsValue props = native
        ? zub::core::PropsValue::make(zub::spec::PagerProps { m_pages.size(), m_position.has_value() })
        : zub::core::PropsValue::make(zub::spec::ContainerProps {});
    top.kind = native ? zub::spec::PAGER_KIND : std::string_view("zub.container");
    top.props = &props;
    top.layout = std::make_shared<StackedPagesLayout>();
    top.traits = expanding();
    top.create_native = true;
    NodeId node = zub::core::append_new_node(parent, std::move(top));

    zub::reactive::Signal<PagerState> state = m_state;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        uint64_t key = i;
        NodeId page = Decorated(std::move(m_pages[i])).flex(FlexAxis::Both).build(node);
        if (native)
            continue;
        bool shown = page_visible(state.get_untracked(), key);
        zub::core::with_tree_call(&NativeTree::set_visible, page, shown);
        // The build set the first visibility; later runs set it again on every change of the state.
        zub::reactive::Effect::create_in_phase(
            [state, key, page, first = true]() mutable {
                bool visible = page_visible(state.get(), key);
                if (std::exchange(first, false))
                    return;
                zub::reactive::untrack(
                    [&] { zub::core::with_tree_call(&NativeTree::set_visible, page, visible); });
            },
            1);
    }
    m_pages.clear();

    if (m_position) {
        zub::reactive::Effect::create_in_phase(
            [state, position = *m_position, last = std::optional<std::optional<size_t>>()]() mutable {
                PagerState now = state.get();
                std::optional<size_t> at = index_of(now.pages, now.selected);
                if (last && *last == at)
                    return;
                if (at)
                    zub::reactive::untrack([&] { move_position(position, double(*at)); });
                last = at;
            },
            0);
    }

    auto handler = std::make_shared<const PagerHandlerState>(
        PagerHandlerState { state, m_swiping, m_on_select, m_position });
    on_native_event(node, [handler](const NativeEvent& event) { handle_pager_event(*handler, event); });

    if (native) {
        zub::reactive::Effect::create_in_phase(
            [state, node] {
                PagerState now = state.get();
                zub::reactive::untrack([&] {
                    zub::core::with_tree_update_node(
                        node, zub::spec::PagerUpdate { now.pages, now.selected, now.epoch });
                });
            },
            1);
    }
    return node;
}

}
