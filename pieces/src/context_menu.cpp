#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include <zub/core/automation/element_ids.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/pieces/conditional.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/context_menu.hpp>
#include <zub/pieces/cover.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces::menus {

using zub::core::LayoutHost;
using zub::core::MenuEntry;
using zub::core::MenuItem;
using zub::core::Rect;
using zub::core::Size;
using zub::core::SizeProposal;

namespace {
    const zub::core::ElementDeclarationRegistration menu_item_ids { { "zub_menu_item", "zub", "0.1", "", 0,
        true } };

    using PresentedKey = zub::reactive::Signal<std::optional<std::string>>;

    // The entries of the opening being shown and where its panel goes.
    struct MenuRecord {
        std::vector<MenuItem> entries;
        double x { 0.0 };
        double y { 0.0 };
    };
    using SharedRecord = std::shared_ptr<zub::core::BorrowCell<MenuRecord>>;

    // The backdrop fills the whole overlay; the panel is measured at the panel width and placed
    // at the stored position, kept inside the bounds.
    class OverlayLayout final : public zub::core::Layout {
    public:
        explicit OverlayLayout(double x, double y)
            : m_x(x)
            , m_y(y)
        {
        }
        Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal& proposal) override
        {
            return Size { proposal.width.value_or(0.0), proposal.height.value_or(0.0) };
        }
        void place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds) override
        {
            if (children.empty())
                return;
            host.place_child(children[0], bounds);
            if (children.size() < 2)
                return;
            Size panel = host.measure_child(children[1], SizeProposal { PANEL_WIDTH, std::nullopt });
            host.place_child(children[1], place_panel(bounds, m_x, m_y, panel));
        }

    private:
        double m_x;
        double m_y;
    };

    // A row's look and behaviour around its label: padding, the minimum width, then either the
    // tap that closes the menu and runs the entry's action, or the dimmed look of a row that does
    // nothing.
    BoxedPiece menu_row(BoxedPiece content, double indent, const MenuEntry* command, PresentedKey presented)
    {
        Decorated decorated = Decorated(std::move(content))
                                  .padding(EdgeInsets { 5.0, indent + 12.0, 5.0, indent + 12.0 })
                                  .min_width(PANEL_WIDTH);
        if (command && command->enabled && command->action != 0) {
            uint64_t action = command->action;
            return std::move(decorated)
                .on_tap([action, presented] {
                    presented.set(std::nullopt);
                    zub::core::dispatch_menu_action(action);
                })
                .into_piece();
        }
        if (command)
            return std::move(decorated).opacity(0.45).into_piece();
        return std::move(decorated).into_piece();
    }

    void add_rows(std::vector<BoxedPiece>& rows, const std::vector<MenuItem>& items, double indent,
        uint64_t& counter, const PresentedKey& presented)
    {
        for (const MenuItem& item : items) {
            if (const zub::core::Submenu* sub = item.sub()) {
                BoxedPiece header
                    = Decorated(boxed(label(sub->title).font(zub::spec::Font::style(zub::spec::Font::Body))))
                          .opacity(0.55)
                          .into_piece();
                rows.push_back(menu_row(std::move(header), indent, nullptr, presented));
                add_rows(rows, sub->children, indent + 12.0, counter, presented);
            } else if (item.is_separator()) {
                rows.push_back(
                    Decorated(boxed(divider())).padding(EdgeInsets { 4.0, 0.0, 4.0, 0.0 }).into_piece());
            } else if (const MenuEntry* entry = item.entry()) {
                std::string id = entry->id ? *entry->id : "zub_menu_item:" + std::to_string(counter);
                ++counter;
                BoxedPiece text = Decorated(
                    boxed(label(row_title(*entry)).font(zub::spec::Font::style(zub::spec::Font::Body))))
                                      .hook(element_id_hook(
                                          ElementKey::owned(std::move(id), &menu_item_ids.declaration())))
                                      .into_piece();
                rows.push_back(menu_row(std::move(text), indent, entry, presented));
            }
        }
    }

    BoxedPiece panel(const SharedRecord& record, const PresentedKey& presented)
    {
        MenuRecord shown;
        {
            auto held = record->borrow();
            shown = *held;
        }
        std::vector<BoxedPiece> rows;
        uint64_t counter = 0;
        add_rows(rows, shown.entries, 0.0, counter, presented);
        bool dark = zub::core::with_tree([](zub::core::NativeTree& tree) { return tree.is_dark(); });
        Background look;
        look.radius = 8.0;
        look.fill = zub::spec::Paint::solid(dark ? zub::spec::Color::rgba(0.22, 0.22, 0.24, 1.0)
                                                 : zub::spec::Color::rgba(0.97, 0.97, 0.97, 1.0));
        BoxedPiece list = Decorated(boxed(column_of(std::move(rows))))
                              .padding(EdgeInsets { 5.0, 0.0, 5.0, 0.0 })
                              .background_record(look, true)
                              .into_piece();
        // Tapping outside the panel closes the menu.
        BoxedPiece backdrop = Decorated(make_piece([](NodeId parent) {
            return decoration_container(parent);
        })).on_tap([presented] {
               presented.set(std::nullopt);
           }).into_piece();
        double x = shown.x;
        double y = shown.y;
        return make_piece(
            [x, y, backdrop = std::move(backdrop), list = std::move(list)](NodeId parent) mutable {
                zub::core::LayoutTraits traits;
                traits.expand_width = true;
                traits.expand_height = true;
                NodeId overlay = zub::core::append_new_layout_node(
                    parent, std::make_shared<OverlayLayout>(x, y), traits);
                build_piece(std::move(backdrop), overlay);
                build_piece(std::move(list), overlay);
                return overlay;
            });
    }
}

std::string row_title(const MenuEntry& entry)
{
    switch (entry.check) {
    case 1:
        return "\u2713\u2002" + entry.title;
    case 0:
        return "\u2002\u2002" + entry.title;
    default:
        return entry.title;
    }
}

Rect place_panel(const Rect& bounds, double x, double y, const Size& panel)
{
    // An unknown position counts as the origin.
    if (std::isnan(x))
        x = 0.0;
    if (std::isnan(y))
        y = 0.0;
    if (bounds.width > 1.0 && bounds.height > 1.0) {
        // fmin ignores a NaN limit (an unknown panel size), so the stored value stands.
        x = std::fmax(std::fmin(x, bounds.width - panel.width), 0.0);
        y = std::fmax(std::fmin(y, bounds.height - panel.height), 0.0);
    }
    return Rect { x, y, panel.width, panel.height };
}

NodeId build_menu_node(NodeId parent, NodeId anchor, MenuItems source)
{
    auto open = zub::reactive::Signal<bool>::create(false);
    auto presented = PresentedKey::create(std::nullopt);
    auto record = std::make_shared<zub::core::BorrowCell<MenuRecord>>();

    zub::core::on_node_event(anchor, [source, record, open, presented](const zub::core::NativeEvent& event) {
        if (event.kind != zub::core::EventKind::ContextMenuRequest || !source)
            return;
        const auto* at = event.as<zub::core::payload::Reals4>();
        if (!at)
            return;
        std::vector<MenuItem> entries = (*source)(at->a, at->b);
        if (entries.empty())
            return;
        {
            auto held = record->borrow_mut();
            held->entries = std::move(entries);
            held->x = at->c;
            held->y = at->d;
        }
        open.set(true);
        presented.set(std::string("menu"));
    });

    auto backdrop = std::make_shared<const std::function<CoverBackdrop(const std::string&, double, double)>>(
        [](const std::string&, double, double) { return CoverBackdrop {}; });
    DynamicChildren content([open] { return open.get(); },
        [record, presented, backdrop]() -> BoxedPiece {
            return boxed(Cover(presented, [record, presented] {
                return panel(record, presented);
            }).backdrop(backdrop));
        });
    return content.build(parent);
}

}
