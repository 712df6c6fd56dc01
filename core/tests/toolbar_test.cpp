#include <zub/core/menus/toolbar.hpp>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include <zub/core/motion/motion.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/testing/support.hpp>

using namespace zub::core;
using namespace zub::core::testing;

namespace {

BarItem button(std::string id, uint64_t action = 0, uint8_t placement = 0)
{
    BarItem item;
    item.id = std::move(id);
    item.title = item.id;
    item.action = action;
    item.placement = placement;
    return item;
}

BarItem toggle(std::string id, uint64_t action, bool on = false)
{
    BarItem item = button(std::move(id), action);
    item.state = BarToggle { on };
    return item;
}

BarItem segmented(std::string id, uint64_t action, size_t options)
{
    BarItem item = button(std::move(id), action);
    BarSegmented s;
    for (size_t i = 0; i < options; ++i)
        s.options.push_back({ "option " + std::to_string(i), std::nullopt });
    item.state = s;
    return item;
}

MenuItem menu_entry(uint64_t action)
{
    MenuEntry e;
    e.title = "entry";
    e.action = action;
    return MenuItem::item(e);
}

std::vector<std::string> ids_of(const std::vector<BarItem>& items)
{
    std::vector<std::string> ids;
    for (const BarItem& item : items)
        ids.push_back(item.id);
    return ids;
}

// The structural operations sent for a window, as "-id" and "+id@position".
std::vector<std::string> ops_text(const HeadlessToolkit& toolkit)
{
    std::vector<std::string> out;
    for (const auto& [key, ops] : toolkit.bar_ops)
        for (const BarOp& op : ops)
            out.push_back(op.kind == BarOp::Kind::Remove
                    ? "-" + op.id
                    : "+" + op.item.id + "@" + std::to_string(op.position));
    return out;
}

std::vector<BarItemUpdate::Kind> update_kinds(const HeadlessToolkit& toolkit)
{
    std::vector<BarItemUpdate::Kind> out;
    for (const auto& [key, update] : toolkit.bar_updates)
        out.push_back(update.kind);
    return out;
}

ToolbarOwner window_owner(NativeTree& tree) { return ToolbarOwner { false, tree.root() }; }

void clear_recorded(HeadlessToolkit& toolkit)
{
    toolkit.bar_ops.clear();
    toolkit.bar_updates.clear();
    toolkit.clear_calls();
}

TEST(Toolbar, RegistrationsAreOrderedAndPlacedInOneCall)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit& toolkit) {
        uint64_t first = register_toolbar(window_owner(tree), { button("a"), button("b") }, nullptr);
        uint64_t second = register_toolbar(window_owner(tree), { button("c") }, nullptr);
        EXPECT_EQ(first, 1u);
        EXPECT_EQ(second, 2u);
        ASSERT_EQ(window_bars().size(), 1u);
        EXPECT_EQ(ids_of(window_bars()[0].items), (std::vector<std::string> { "a", "b", "c" }));
        EXPECT_EQ(ids_of(*applied_bar(tree.root())), (std::vector<std::string> { "a", "b", "c" }));
        ASSERT_EQ(toolkit.bar_ops.size(), 2u) << "one native call per reconciliation";
        EXPECT_EQ(toolkit.bar_ops.back().first, tree.root().key());
        EXPECT_EQ(ops_text(toolkit), (std::vector<std::string> { "+a@0", "+b@1", "+c@2" }))
            << "the second registration only adds its own item";
    });
}

TEST(Toolbar, PlacementRankOrdersTheBar)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit&) {
        // Ranks: 1 → 0, 2 → 1, 0 → 2, 3 → 3, 4 and 5 → 4 (stable within a rank).
        register_toolbar(window_owner(tree),
            { button("p5", 0, 5), button("p0", 0, 0), button("p4", 0, 4), button("p2", 0, 2),
                button("p3", 0, 3), button("p1", 0, 1) },
            nullptr);
        EXPECT_EQ(ids_of(window_bars()[0].items),
            (std::vector<std::string> { "p1", "p2", "p0", "p3", "p5", "p4" }));
    });
}

TEST(Toolbar, ReconciliationSendsTheLeastThatChanged)
{
    struct Case {
        const char* name;
        std::vector<BarItem> before;
        std::vector<BarItem> after;
        std::vector<std::string> ops;
        std::vector<BarItemUpdate::Kind> updates;
        bool native_call;
    };
    BarItem retitled = button("a");
    retitled.title = "Another title";
    BarItem with_symbol = button("b");
    with_symbol.symbol = Symbol::named("star");
    BarItem moved_placement = button("b");
    moved_placement.placement = 3;
    BarItem disabled = button("a");
    disabled.enabled = false;
    BarItem search = button("s");
    search.state = BarSearch { "", "Find", {} };
    BarItem searched = search;
    std::get<BarSearch>(searched.state) = BarSearch { "text", "Find", { "one" } };
    using K = BarItemUpdate::Kind;
    const Case cases[] = {
        { "no change", { button("a"), button("b") }, { button("a"), button("b") }, {}, {}, false },
        { "title only", { button("a") }, { retitled }, {}, { K::SetTitle }, true },
        { "enabled only", { button("a") }, { disabled }, {}, { K::SetEnabled }, true },
        { "first moves to the end", { button("a"), button("b"), button("c") },
            { button("b"), button("c"), button("a") }, { "-a", "+a@2" }, {}, true },
        { "swap keeps the first", { button("a"), button("b") }, { button("b"), button("a") },
            { "-b", "+b@0" }, {}, true },
        { "symbol change replaces", { button("a"), button("b") }, { button("a"), with_symbol },
            { "-b", "+b@1" }, {}, true },
        { "placement change replaces", { button("b") }, { moved_placement }, { "-b", "+b@0" }, {}, true },
        { "search state", { search }, { searched }, {}, { K::SetText, K::SetSuggestions }, true },
        { "insert in the middle", { button("a"), button("c") }, { button("a"), button("b"), button("c") },
            { "+b@1" }, {}, true },
        { "all withdrawn", { button("a"), button("b") }, {}, { "-a", "-b" }, {}, true },
    };
    for (const Case& c : cases) {
        on_fresh_tree_thread([&](NativeTree& tree, HeadlessToolkit& toolkit) {
            uint64_t id = register_toolbar(window_owner(tree), c.before, nullptr);
            clear_recorded(toolkit);
            replace_toolbar_items(id, c.after);
            EXPECT_EQ(ops_text(toolkit), c.ops) << c.name;
            EXPECT_EQ(update_kinds(toolkit), c.updates) << c.name;
            bool called
                = toolkit.count("set_native_toolbar_items") + toolkit.count("update_native_toolbar_item") > 0;
            EXPECT_EQ(called, c.native_call) << c.name;
            EXPECT_EQ(ids_of(*applied_bar(tree.root())), ids_of(c.after)) << c.name;
        });
    }
}

TEST(Toolbar, NativeIdsStayStableAndRouteToTheCurrentAction)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit&) {
        int first = 0, second = 0;
        uint64_t a1 = register_menu_action([&] { ++first; });
        uint64_t reg
            = register_toolbar(window_owner(tree), { button("share", a1), button("plain") }, nullptr);
        uint64_t native = window_bars()[0].items[0].action;
        EXPECT_NE(native, a1) << "the bar carries the native id";
        EXPECT_EQ(window_bars()[0].items[1].action, 0u) << "an item without an action gets no native id";
        EXPECT_EQ(native_to_handler(native), a1);

        // A rebuild with a new handler behind the same item keeps the native id.
        uint64_t a2 = register_menu_action([&] { ++second; });
        replace_toolbar_items(reg, { button("share", a2) });
        EXPECT_EQ(window_bars()[0].items[0].action, native);
        EXPECT_FALSE(menu_action(a1)) << "the old action no item carries is released";
        post_event(WINDOW_ROOT_KEY, NativeEvent::menu_action(native));
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 1) << "the native id reaches the new handler";

        // An item that leaves the bar loses its binding; when it comes back it gets its old id.
        uint64_t a3 = register_menu_action([] {});
        replace_toolbar_items(reg, {});
        EXPECT_EQ(native_to_handler(native), native);
        replace_toolbar_items(reg, { button("share", a3) });
        EXPECT_EQ(window_bars()[0].items[0].action, native);
        EXPECT_EQ(native_to_handler(native), a3);
    });
}

TEST(Toolbar, MenuEntriesAreBoundByIndex)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit&) {
        BarItem menu = button("more", 0);
        menu.state = BarMenu { { menu_entry(11), MenuItem::separator(), menu_entry(12),
            MenuItem::submenu("sub", { menu_entry(13) }) } };
        register_toolbar(window_owner(tree), { menu }, nullptr);
        std::vector<WindowBar> bars = window_bars(); // a copy: the entries below live in it
        const auto& entries = std::get<BarMenu>(bars[0].items[0].state).entries;
        EXPECT_EQ(bars[0].items[0].action, 0u);
        EXPECT_EQ(entries[0].entry()->action, native_id_for(tree.root(), "more/0"));
        EXPECT_EQ(entries[2].entry()->action, native_id_for(tree.root(), "more/2"));
        EXPECT_EQ(entries[3].sub()->children[0].entry()->action, native_id_for(tree.root(), "more/3/0"));
        EXPECT_EQ(native_to_handler(entries[0].entry()->action), 11u);
        EXPECT_EQ(native_to_handler(entries[2].entry()->action), 12u);
        EXPECT_EQ(native_to_handler(entries[3].sub()->children[0].entry()->action), 13u);
    });
}

TEST(Toolbar, DuplicateIdShowsTheFirstAndWarnsOncePerPass)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit&) {
        zub::testing::StderrCapture err;
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        register_toolbar(window_owner(tree), { button("dup", 0, 3) }, nullptr);
        BarItem earlier = button("dup", 0, 1);
        earlier.title = "ranked first";
        register_toolbar(window_owner(tree), { earlier }, nullptr);
        err.restore();
        ASSERT_EQ(window_bars()[0].items.size(), 1u);
        EXPECT_EQ(window_bars()[0].items[0].title, "ranked first") << "placement rank orders before the drop";
        EXPECT_EQ(
            err.count("toolbar item id \"dup\" appears twice in one window's bar; only the first is shown"),
            1u)
            << err.text();
    });
}

TEST(Toolbar, PredicatesDecideWhatTakesPart)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit&) {
        bool shown = false;
        auto predicate = std::make_shared<const std::function<bool()>>([&] { return shown; });
        register_toolbar(window_owner(tree), { button("always") }, nullptr);
        register_toolbar(window_owner(tree), { button("sometimes") }, predicate);
        EXPECT_EQ(ids_of(window_bars()[0].items), (std::vector<std::string> { "always" }));
        shown = true;
        request_toolbar_rebuild();
        EXPECT_EQ(ids_of(window_bars()[0].items), (std::vector<std::string> { "always", "sometimes" }));
    });
}

TEST(Toolbar, ARefusingBarIsRetriedOnTheNextPass)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit& toolkit) {
        toolkit.bars_accept = false;
        register_toolbar(window_owner(tree), { button("a") }, nullptr);
        EXPECT_FALSE(applied_bar(tree.root())) << "nothing was applied";
        EXPECT_EQ(toolkit.count("set_native_toolbar_items"), 1u);
        toolkit.bars_accept = true;
        request_toolbar_rebuild();
        EXPECT_EQ(ops_text(toolkit), (std::vector<std::string> { "+a@0" }));
        ASSERT_TRUE(applied_bar(tree.root()));
    });
}

TEST(Toolbar, ChangesInOneBatchCostOneReconciliation)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit& toolkit) {
        zub::reactive::batch([&] {
            register_toolbar(window_owner(tree), { button("a") }, nullptr);
            register_toolbar(window_owner(tree), { button("b") }, nullptr);
            register_toolbar(window_owner(tree), { button("c") }, nullptr);
            EXPECT_EQ(toolkit.count("set_native_toolbar_items"), 0u) << "nothing before the turn ends";
        });
        EXPECT_EQ(toolkit.count("set_native_toolbar_items"), 1u);
        EXPECT_EQ(ops_text(toolkit), (std::vector<std::string> { "+a@0", "+b@1", "+c@2" }));
    });
}

TEST(Toolbar, ReplacingKeepsHandlersStillCarried)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit&) {
        uint64_t handler = register_toolbar_handler(make_toolbar_handler([](const ToolbarEvent&) {}));
        uint64_t shared = register_toolbar_handler(make_toolbar_handler([](const ToolbarEvent&) {}));
        uint64_t one
            = register_toolbar(window_owner(tree), { toggle("t", handler), toggle("s", shared) }, nullptr);
        register_toolbar(window_owner(tree), { toggle("s2", shared) }, nullptr);
        replace_toolbar_items(one, { toggle("t", handler) });
        EXPECT_TRUE(has_toolbar_handler(handler)) << "the new items still carry it";
        replace_toolbar_items(one, {});
        EXPECT_FALSE(has_toolbar_handler(handler));
        EXPECT_TRUE(has_toolbar_handler(shared)) << "another registration still carries it";

        replace_toolbar_items(999, { toggle("x", handler) });
        EXPECT_FALSE(toolbar_items_of(999)) << "a withdrawn id takes nothing";
    });
}

TEST(Toolbar, RetitleChangesOnlyTheFirstItems)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit&) {
        uint64_t id = register_toolbar(window_owner(tree), { button("a"), button("b") }, nullptr);
        retitle_toolbar_items(id, { { "A", "tip" } });
        auto items = *toolbar_items_of(id);
        EXPECT_EQ(items[0].title, "A");
        EXPECT_EQ(items[0].tooltip, "tip");
        EXPECT_EQ(items[1].title, "b");
        retitle_toolbar_items(id, { { "1", std::nullopt }, { "2", std::nullopt }, { "3", std::nullopt } });
        items = *toolbar_items_of(id);
        EXPECT_EQ(items.size(), 2u);
        EXPECT_EQ(items[1].title, "2");
        EXPECT_FALSE(items[0].tooltip);
    });
}

TEST(Toolbar, ContextsDecideTheWindowAndOwner)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit&) {
        EXPECT_EQ(current_toolbar_area(), 0);
        EXPECT_FALSE(current_active_predicate());
        EXPECT_EQ(current_toolbar_owner(), window_owner(tree));
        NodeId other { 40, 1 }, page { 41, 1 };
        uint64_t id = 0;
        with_toolbar_context(page, other, nullptr, 1, [&] {
            EXPECT_EQ(current_toolbar_area(), 1);
            EXPECT_EQ(current_window_root(), other);
            id = register_toolbar(current_toolbar_owner(), { button("in") }, nullptr);
        });
        EXPECT_EQ(current_window_root(), tree.root()) << "the context is popped";
        bool in_other = false;
        for (const WindowBar& bar : window_bars())
            in_other
                = in_other || (bar.node == other && ids_of(bar.items) == std::vector<std::string> { "in" });
        EXPECT_TRUE(in_other);
        EXPECT_TRUE(toolbar_items_of(id));
    });
}

TEST(Toolbar, ForgettingAWindowLeavesOthersAlone)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit&) {
        NodeId other { 40, 1 };
        uint64_t action = register_menu_action([] {});
        register_toolbar(window_owner(tree), { button("a", action) }, nullptr);
        uint64_t native = window_bars()[0].items[0].action;
        with_toolbar_context(other, other, nullptr, 0, [&] {
            register_toolbar(current_toolbar_owner(), { button("b", register_menu_action([] {})) }, nullptr);
        });
        forget_window_toolbars(tree.root());
        EXPECT_FALSE(applied_bar(tree.root()));
        EXPECT_EQ(native_to_handler(native), native);
        EXPECT_FALSE(menu_action(action)) << "the window's button actions are released";
        ASSERT_EQ(window_bars().size(), 1u);
        EXPECT_EQ(window_bars()[0].node, other);
        EXPECT_NE(native_id_for(tree.root(), "a"), native) << "a forgotten native id is not reused";
    });
}

TEST(Toolbar, HandlerIdsShareTheCounterAndSkipZero)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit&) {
        EXPECT_EQ(register_menu_action([] {}), 1u);
        EXPECT_EQ(register_toolbar_handler(make_toolbar_handler([](const ToolbarEvent&) {})), 2u);
        set_next_action_id(~uint64_t(0));
        EXPECT_EQ(register_toolbar_handler(make_toolbar_handler([](const ToolbarEvent&) {})), ~uint64_t(0));
        EXPECT_EQ(register_toolbar_handler(make_toolbar_handler([](const ToolbarEvent&) {})), 1u);
    });
}

// Posts what a native toolbar item reports for its native id.
void post_toolbar(uint64_t native, uint8_t kind, std::string text = {}, bool flag = false, uint64_t index = 0)
{
    post_event(WINDOW_ROOT_KEY,
        NativeEvent { EventKind::ToolbarAction, payload::Toolbar { kind, text, flag, index, native } });
}

TEST(ToolbarEvents, AToggleUpdatesEveryCopyAndRunsItsHandlerOnce)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit& toolkit) {
        std::vector<ToolbarEvent> heard;
        uint64_t handler = register_toolbar_handler(
            make_toolbar_handler([&](const ToolbarEvent& e) { heard.push_back(e); }));
        uint64_t id = register_toolbar(window_owner(tree), { toggle("t", handler) }, nullptr);
        uint64_t native = window_bars()[0].items[0].action;
        clear_recorded(toolkit);
        post_toolbar(native, 2, {}, true);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0], ToolbarEvent::toggle(true));
        EXPECT_TRUE(std::get<BarToggle>((*toolbar_items_of(id))[0].state).on) << "registration";
        EXPECT_TRUE(std::get<BarToggle>(window_bars()[0].items[0].state).on) << "window bar";
        EXPECT_TRUE(std::get<BarToggle>((*applied_bar(tree.root()))[0].state).on) << "applied bar";
        request_toolbar_rebuild();
        EXPECT_TRUE(toolkit.bar_updates.empty()) << "the reconciliation has nothing to undo";
        EXPECT_EQ(toolkit.count("update_native_toolbar_item"), 0u) << "the native item already shows it";
    });
}

TEST(ToolbarEvents, SubmitAndOutOfRangeSelectChangeNoState)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit&) {
        std::vector<ToolbarEvent> heard;
        auto handler = make_toolbar_handler([&](const ToolbarEvent& e) { heard.push_back(e); });
        BarItem search = button("find", register_toolbar_handler(handler));
        search.state = BarSearch { "old", "", {} };
        uint64_t id = register_toolbar(
            window_owner(tree), { search, segmented("seg", register_toolbar_handler(handler), 2) }, nullptr);
        uint64_t find_native = window_bars()[0].items[0].action;
        uint64_t seg_native = window_bars()[0].items[1].action;
        post_toolbar(find_native, 1, "query");
        post_toolbar(seg_native, 3, {}, false, 5);
        post_toolbar(seg_native, 3, {}, false, 1);
        ASSERT_EQ(heard.size(), 3u);
        EXPECT_EQ(heard[0], ToolbarEvent::submit("query"));
        EXPECT_EQ(heard[1], ToolbarEvent::select(5));
        auto items = *toolbar_items_of(id);
        EXPECT_EQ(std::get<BarSearch>(items[0].state).text, "old");
        EXPECT_EQ(std::get<BarSegmented>(items[1].state).selected, 1u)
            << "5 was past the options, 1 was taken";

        post_toolbar(123456, 2, {}, true);
        EXPECT_EQ(heard.size(), 3u) << "an unknown native id reaches no handler";
    });
}

TEST(ToolbarEvents, PatchReachesTheNativeBarAndEveryCopy)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit& toolkit) {
        uint64_t id = register_toolbar(window_owner(tree), { button("a") }, nullptr);
        clear_recorded(toolkit);
        patch_toolbar_item(
            ToolbarOwner { true, tree.root() }, BarItemUpdate::set_title("a", "x", std::nullopt));
        EXPECT_EQ(toolkit.count("update_native_toolbar_item"), 0u) << "no registration has that owner";

        patch_toolbar_item(window_owner(tree), BarItemUpdate::set_title("a", "New", "tip"));
        ASSERT_EQ(toolkit.bar_updates.size(), 1u);
        EXPECT_EQ(toolkit.bar_updates[0].second, BarItemUpdate::set_title("a", "New", "tip"));
        EXPECT_EQ((*toolbar_items_of(id))[0].title, "New");
        EXPECT_EQ(window_bars()[0].items[0].title, "New");
        EXPECT_EQ((*applied_bar(tree.root()))[0].tooltip, "tip");
        clear_recorded(toolkit);
        request_toolbar_rebuild();
        EXPECT_EQ(
            toolkit.count("update_native_toolbar_item") + toolkit.count("set_native_toolbar_items"), 0u);

        // A refused patch leaves the applied bar behind, so the next reconciliation sends it again.
        toolkit.bars_accept = false;
        patch_toolbar_item(window_owner(tree), BarItemUpdate::set_enabled("a", false));
        toolkit.bars_accept = true;
        clear_recorded(toolkit);
        request_toolbar_rebuild();
        EXPECT_EQ(
            update_kinds(toolkit), (std::vector<BarItemUpdate::Kind> { BarItemUpdate::Kind::SetEnabled }));
    });
}

TEST(ToolbarEvents, DrivenTextSetsTheNativeFieldThenDelivers)
{
    on_fresh_tree_thread([](NativeTree& tree, HeadlessToolkit& toolkit) {
        std::vector<ToolbarEvent> heard;
        BarItem search = button("find",
            register_toolbar_handler(
                make_toolbar_handler([&](const ToolbarEvent& e) { heard.push_back(e); })));
        search.state = BarSearch {};
        uint64_t id = register_toolbar(window_owner(tree), { search }, nullptr);
        clear_recorded(toolkit);
        drive_toolbar_event(window_bars()[0].items[0].action, ToolbarEvent::text_changed("abc"));
        ASSERT_EQ(toolkit.bar_updates.size(), 1u);
        EXPECT_EQ(toolkit.bar_updates[0].second, BarItemUpdate::set_text("find", "abc"));
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(std::get<BarSearch>((*toolbar_items_of(id))[0].state).text, "abc");
        EXPECT_EQ(toolbar_items_snapshot().size(), 1u);
    });
}

TEST(BarUpdates, ApplyTable)
{
    struct Case {
        const char* name;
        BarItem item;
        BarItemUpdate update;
        BarItem expected;
    };
    BarItem t = toggle("x", 0);
    BarItem t_on = toggle("x", 0, true);
    BarItem seg = segmented("x", 0, 2);
    BarItem seg1 = seg;
    std::get<BarSegmented>(seg1.state).selected = 1;
    BarItem b = button("x");
    BarItem b_off = b;
    b_off.enabled = false;
    BarItem b_titled = b;
    b_titled.title = "T";
    const Case cases[] = {
        { "toggle on", t, BarItemUpdate::set_on("x", true), t_on },
        { "on for a button changes nothing", b, BarItemUpdate::set_on("x", true), b },
        { "selection in range", seg, BarItemUpdate::set_selected("x", 1), seg1 },
        { "selection past the options", seg, BarItemUpdate::set_selected("x", 2), seg },
        { "enabled for any kind", b, BarItemUpdate::set_enabled("x", false), b_off },
        { "title removes the tooltip", b, BarItemUpdate::set_title("x", "T", std::nullopt), b_titled },
        { "focus changes nothing", b, BarItemUpdate::focus_item("x"), b },
        { "another id changes nothing", t, BarItemUpdate::set_on("y", true), t },
    };
    for (const Case& c : cases) {
        std::vector<BarItem> items { c.item };
        apply_bar_update(items, c.update);
        EXPECT_EQ(items[0], c.expected) << c.name;
    }
}

}
