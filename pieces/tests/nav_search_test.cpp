#include <zub/core/menus/toolbar.hpp>
#include <zub/core/navigation/search_hosts.hpp>
#include <zub/pieces/nav_search.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/nav_search.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::BarItemUpdate;
    using zub::core::Cap;
    using zub::core::Support;
    using zub::reactive::Signal;
    using Placement = NavSearchPlacement;
    using Items = std::vector<std::string>;

    class NavSearches : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_update = [this](HeadlessWidget&, const PropsValue& props) {
                const auto* update = props.get<zub::spec::NavUpdate>();
                if (!update)
                    return;
                if (const auto* text = std::get_if<zub::spec::NavUpdate::SearchText>(&update->change))
                    sent.push_back("node text " + text->text);
                else if (const auto* value = std::get_if<zub::spec::NavUpdate::SearchValue>(&update->change))
                    sent.push_back("node value " + std::to_string(value->value));
                else if (const auto* list = std::get_if<zub::spec::NavUpdate::Suggestions>(&update->change))
                    sent.push_back("node suggestions " + joined(list->items));
            };
        }
        static std::string joined(const Items& items)
        {
            std::string out;
            for (const std::string& item : items)
                out += (out.empty() ? "" : ",") + item;
            return out;
        }
        void settle() { zub::reactive::drain_effects(); }
        void answers(Support toolbar, Support search)
        {
            toolkit->support = { { Cap::Toolbar, toolbar }, { Cap::ToolbarSearch, search } };
        }
        // What reached the window's bar and the navigation node since the last call.
        std::vector<std::string> take_sent()
        {
            for (const auto& [key, update] : toolkit->bar_updates) {
                if (update.kind == BarItemUpdate::Kind::SetText)
                    sent.push_back("bar text " + update.text);
                else if (update.kind == BarItemUpdate::Kind::SetSuggestions)
                    sent.push_back("bar suggestions " + joined(update.suggestions));
                else
                    sent.push_back("bar other");
            }
            toolkit->bar_updates.clear();
            return std::exchange(sent, {});
        }
        std::optional<zub::core::BarItem> search_item()
        {
            for (const zub::core::BarItem& item : zub::core::toolbar_items_snapshot())
                if (item.id == SEARCH_ITEM_ID)
                    return item;
            return std::nullopt;
        }
        NavSearch search(Placement placement)
        {
            NavSearch out;
            out.query = Binding<std::string>::from_signal(query);
            out.suggest = [](const std::string& text) {
                return text.empty() ? Items {} : Items { text + "1", text + "2" };
            };
            out.on_submit = [this](const std::string& text) { submitted.push_back(text); };
            out.placement = placement;
            return out;
        }
        NodeId navigation() { return leaf(root(), "zub.nav"); }

        Signal<std::string> query = Signal<std::string>::create("");
        std::vector<std::string> sent;
        std::vector<std::string> submitted;
    };

    TEST_F(NavSearches, ThePlacementFollowsTheBackendsToolbarAnswers)
    {
        const Support N = Support::Native, U = Support::Unsupported, E = Support::Emulated;
        struct Case {
            Placement requested;
            Support toolbar, search;
            Placement placed;
        };
        const Case cases[] = {
            { Placement::Automatic, N, N, Placement::Toolbar },
            { Placement::Automatic, E, E, Placement::Toolbar },
            { Placement::Automatic, U, N, Placement::InNode },
            { Placement::Automatic, N, U, Placement::InNode },
            { Placement::Toolbar, U, N, Placement::Toolbar },
            { Placement::Toolbar, N, U, Placement::InNode },
            { Placement::InNode, N, N, Placement::InNode },
        };
        for (const Case& c : cases) {
            answers(c.toolbar, c.search);
            EXPECT_EQ(resolve_search_placement(c.requested), c.placed)
                << int(c.requested) << " " << int(c.toolbar) << " " << int(c.search);
        }
    }

    TEST_F(NavSearches, AMenuEntryStartsFromTheSearchAsItIsNowWithoutFollowingIt)
    {
        Signal<std::string> prompt = Signal<std::string>::create("Search mail");
        Signal<uint64_t> badge = Signal<uint64_t>::create(7);
        query.set("in");
        struct Case {
            const char* name;
            Placement requested;
            Support toolbar, search;
            bool full;
            NavMenuEntry expected;
        };
        const Case cases[] = {
            { "everything given, toolbar search", Placement::Automatic, Support::Native, Support::Native,
                true, { "in", "Search mail", { "inbox", "sent" }, { "in1", "in2" }, 7, Placement::Toolbar } },
            { "everything given, no toolbar search", Placement::Toolbar, Support::Native,
                Support::Unsupported, true,
                { "in", "Search mail", { "inbox", "sent" }, { "in1", "in2" }, 7, Placement::InNode } },
            { "no prompt, value or suggestions", Placement::InNode, Support::Native, Support::Native, false,
                { "in", "", { "inbox", "sent" }, {}, std::nullopt, Placement::InNode } },
        };
        for (const Case& c : cases) {
            answers(c.toolbar, c.search);
            NavSearch config = search(c.requested);
            if (c.full) {
                config.prompt = TextSource::from_signal(prompt);
                config.value = ValueSource<uint64_t>::from_signal(badge);
            } else {
                config.suggest = nullptr;
            }
            // Read inside an effect: the entry is a snapshot, so no later change re-runs it.
            int runs = 0;
            NavMenuEntry entry;
            zub::reactive::ScopeKey reader = zub::reactive::Scope::new_child();
            zub::reactive::with_scope(reader, [&] {
                zub::reactive::Effect::create_plain([&] {
                    ++runs;
                    entry = nav::page_entry(config, { "inbox", "sent" });
                });
            });
            settle();
            EXPECT_EQ(entry.search_text, c.expected.search_text) << c.name;
            EXPECT_EQ(entry.prompt, c.expected.prompt) << c.name;
            EXPECT_EQ(entry.item_keys, c.expected.item_keys) << c.name;
            EXPECT_EQ(entry.results, c.expected.results) << c.name;
            EXPECT_EQ(entry.value, c.expected.value) << c.name;
            EXPECT_EQ(entry.placement, c.expected.placement) << c.name;
            query.set("out");
            prompt.set("Search contacts");
            badge.set(8);
            settle();
            EXPECT_EQ(runs, 1) << c.name;
            zub::reactive::Scope::dispose(reader);
            query.set("in");
            prompt.set("Search mail");
            badge.set(7);
            settle();
        }
    }

    TEST_F(NavSearches, InTheToolbarTheQueryTravelsBothWaysWithoutAnEcho)
    {
        answers(Support::Native, Support::Native);
        query.set("ab");
        NavSearch config = search(Placement::Automatic);
        config.prompt = TextSource("Find");
        EXPECT_EQ(NavigationView::build_search(navigation(), std::move(config)), Placement::Toolbar);
        settle();
        std::optional<zub::core::BarItem> item = search_item();
        ASSERT_TRUE(item.has_value());
        const auto& field = std::get<zub::core::BarSearch>(item->state);
        EXPECT_EQ(field.placeholder, "Find");
        EXPECT_EQ(field.text, "ab") << "the first query run fills the item";
        EXPECT_EQ(take_sent(), (std::vector<std::string> { "bar text ab", "bar suggestions ab1,ab2" }));
        uint64_t native = item->action;

        struct Step {
            const char* name;
            std::function<void()> act;
            std::string query;
            std::vector<std::string> sent;
        };
        const Step steps[] = {
            { "the user types: the query follows, the field is not written back",
                [&] {
                    zub::core::deliver_toolbar_event(native, zub::core::ToolbarEvent::text_changed("abc"));
                },
                "abc", { "bar suggestions abc1,abc2" } },
            { "the application writes what the user typed: nothing", [&] { query.set("abc"); }, "abc", {} },
            { "the application writes another query", [&] { query.set("xy"); }, "xy",
                { "bar text xy", "bar suggestions xy1,xy2" } },
            { "an empty query", [&] { query.set(""); }, "", { "bar text ", "bar suggestions " } },
            { "typing the text the field holds changes nothing",
                [&] { zub::core::deliver_toolbar_event(native, zub::core::ToolbarEvent::text_changed("")); },
                "", {} },
            { "enter submits the text",
                [&] { zub::core::deliver_toolbar_event(native, zub::core::ToolbarEvent::submit("go")); }, "",
                {} },
        };
        for (const Step& step : steps) {
            step.act();
            settle();
            EXPECT_EQ(query.get_untracked(), step.query) << step.name;
            EXPECT_EQ(take_sent(), step.sent) << step.name;
        }
        EXPECT_EQ(submitted, (std::vector<std::string> { "go" }));
    }

    TEST_F(NavSearches, ADynamicPromptRebuildsTheItemWithTheQueryItHolds)
    {
        answers(Support::Native, Support::Native);
        Signal<std::string> prompt = Signal<std::string>::create("Search mail");
        NavSearch config = search(Placement::Toolbar);
        config.prompt = TextSource::from_signal(prompt);
        NavigationView::build_search(navigation(), std::move(config));
        query.set("inbox");
        settle();
        prompt.set("Search contacts");
        settle();
        std::optional<zub::core::BarItem> item = search_item();
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(std::get<zub::core::BarSearch>(item->state).placeholder, "Search contacts");
        EXPECT_EQ(std::get<zub::core::BarSearch>(item->state).text, "inbox");
    }

    TEST_F(NavSearches, InTheNodeTheNavigationNodeIsUpdated)
    {
        answers(Support::Unsupported, Support::Unsupported);
        Signal<uint64_t> scope_value = Signal<uint64_t>::create(3);
        NavSearch config = search(Placement::Automatic);
        config.value = ValueSource<uint64_t>::from_signal(scope_value);
        EXPECT_EQ(NavigationView::build_search(navigation(), std::move(config)), Placement::InNode);
        settle();
        EXPECT_FALSE(search_item().has_value()) << "no toolbar item";
        EXPECT_EQ(take_sent(), (std::vector<std::string> { "node value 3", "node suggestions " }))
            << "an empty query is what the field holds already";
        query.set("q");
        settle();
        EXPECT_EQ(take_sent(), (std::vector<std::string> { "node text q", "node suggestions q1,q2" }));
        scope_value.set(3);
        settle();
        EXPECT_TRUE(take_sent().empty());
        scope_value.set(4);
        settle();
        EXPECT_EQ(take_sent(), (std::vector<std::string> { "node value 4" }));
    }

    TEST_F(NavSearches, AnInNodeSearchMakesItsNodeTheWindowsSearchHostWhileItsScopeLives)
    {
        NodeId window = root();
        answers(Support::Native, Support::Native);
        NodeId in_toolbar = navigation();
        NavigationView::build_search(in_toolbar, search(Placement::Toolbar));
        EXPECT_TRUE(zub::core::search_hosts(window).empty()) << "the toolbar holds that search";

        zub::reactive::ScopeKey inner = zub::reactive::Scope::new_child();
        NodeId in_node = navigation();
        zub::reactive::with_scope(
            inner, [&] { NavigationView::build_search(in_node, search(Placement::InNode)); });
        EXPECT_EQ(zub::core::search_hosts(window), std::vector<NodeId> { in_node });
        zub::reactive::Scope::dispose(inner);
        EXPECT_TRUE(zub::core::search_hosts(window).empty());
    }

    TEST_F(NavSearches, TheSearchItemGoesWithItsScope)
    {
        answers(Support::Native, Support::Native);
        zub::reactive::ScopeKey inner = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(
            inner, [&] { NavigationView::build_search(navigation(), search(Placement::Toolbar)); });
        settle();
        ASSERT_TRUE(search_item().has_value());
        take_sent();
        zub::reactive::Scope::dispose(inner);
        settle();
        EXPECT_FALSE(search_item().has_value());
        query.set("late");
        settle();
        EXPECT_TRUE(take_sent().empty());
    }

    TEST(NavSearchResults, ABlankQueryReadsNothingAndAtMostEightPagesAreFound)
    {
        int reads = 0;
        NavSearchIndex pages { "en", {} };
        for (const char* key :
            { "canvas", "cards", "camera", "cat", "car", "cab", "can", "cap", "cam", "ca" })
            pages.entries.emplace_back(key, std::string("Page ") + key);
        pages.entries.emplace_back("text", "Page text");
        auto index = [&] {
            ++reads;
            return pages;
        };
        for (const char* blank : { "", "   ", "\t\n", "\u00a0\u2003 \u3000" }) {
            EXPECT_TRUE(navigation_search_results(index, blank).empty()) << blank;
            EXPECT_EQ(reads, 0) << "a blank query leaves the index unread";
        }
        std::vector<std::string> found = navigation_search_results(index, " CA\u00a0");
        EXPECT_EQ(found,
            (std::vector<std::string> { "Page canvas", "Page cards", "Page camera", "Page cat", "Page car",
                "Page cab", "Page can", "Page cap" }))
            << "the first 8 in index order, the query trimmed and case-mapped";
        EXPECT_EQ(navigation_search_results(index, "Tex"), std::vector<std::string> { "Page text" });
        EXPECT_TRUE(navigation_search_results(index, "texts and more").empty()) << "longer than every key";
        EXPECT_TRUE(navigation_search_results(index, "x").empty());
    }

}
}
