#include <string>
#include <vector>

#include <zub/core/input/shield.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/windows/cover_hold.hpp>
#include <zub/core/windows/status_bar.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/spec/transfer.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    class WindowRequests : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            zub::core::reset_navigation();
        }
        // Builds the decorated piece in a scope of its own and answers the scope.
        ScopeKey build_in_child(
            const std::function<Decorated(Decorated)>& decorate, NodeId parent, NodeId* built = nullptr)
        {
            ScopeKey child = Scope::new_child();
            zub::reactive::with_scope(child, [&] {
                NodeId node = decorate(Decorated(leaf_piece("zub.label"))).build(parent);
                if (built)
                    *built = node;
            });
            return child;
        }
        NodeId holder() { return decoration_container(root()); }
    };

    TEST_F(WindowRequests, TheMostRecentEnabledLiveBackHandlerWinsAndGoesWithItsScope)
    {
        std::vector<std::string> ran;
        Signal<bool> inner_on = Signal<bool>::create(true);
        NodeId outer_place = holder();
        ScopeKey outer = build_in_child(
            [&](Decorated d) { return std::move(d).on_back(true, [&] { ran.push_back("outer"); }); },
            outer_place);
        NodeId inner_place = decoration_container(outer_place);
        ScopeKey inner = build_in_child(
            [&](Decorated d) {
                return std::move(d).on_back(
                    BoolSource::from_signal(inner_on), [&] { ran.push_back("inner"); });
            },
            inner_place);

        EXPECT_TRUE(zub::core::dispatch_back_handlers());
        inner_on.set(false);
        zub::reactive::drain_effects();
        EXPECT_TRUE(zub::core::dispatch_back_handlers()) << "a disabled handler is passed over";
        inner_on.set(true);
        zub::reactive::drain_effects();
        Scope::dispose(inner);
        EXPECT_TRUE(zub::core::dispatch_back_handlers()) << "a handler goes with its scope";
        Scope::dispose(outer);
        EXPECT_FALSE(zub::core::dispatch_back_handlers());
        EXPECT_EQ(ran, (std::vector<std::string> { "inner", "outer", "outer" }));
    }

    TEST_F(WindowRequests, ABackHandlerWhosePlaceIsRemovedIsPassedOver)
    {
        std::vector<std::string> ran;
        NodeId place = holder();
        build_in_child(
            [&](Decorated d) { return std::move(d).on_back(true, [&] { ran.push_back("gone"); }); }, place);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, place);
        EXPECT_FALSE(zub::core::dispatch_back_handlers());
        EXPECT_TRUE(ran.empty());
    }

    TEST_F(WindowRequests, TheStatusBarFollowsTheFirstRequestThatHidesIt)
    {
        uint64_t changes = zub::core::status_bar_changes();
        Signal<bool> second_hides = Signal<bool>::create(true);
        ScopeKey first
            = build_in_child([](Decorated d) { return std::move(d).status_bar_hidden(false); }, root());
        EXPECT_EQ(zub::core::status_bar_state(), 0);
        ScopeKey second = build_in_child(
            [&](Decorated d) {
                return std::move(d).status_bar_hidden(BoolSource::from_signal(second_hides));
            },
            root());
        EXPECT_EQ(zub::core::status_bar_state(), 1);
        EXPECT_EQ(zub::core::status_bar_changes(), changes + 1);

        second_hides.set(true); // the same value again: nothing reaches the window
        zub::reactive::drain_effects();
        EXPECT_EQ(zub::core::status_bar_changes(), changes + 1);
        second_hides.set(false);
        zub::reactive::drain_effects();
        EXPECT_EQ(zub::core::status_bar_state(), 0);
        second_hides.set(true);
        zub::reactive::drain_effects();
        EXPECT_EQ(zub::core::status_bar_state(), 1);

        Scope::dispose(second);
        EXPECT_EQ(zub::core::status_bar_state(), 0) << "the released request no longer counts";
        Scope::dispose(first);
        EXPECT_EQ(zub::core::status_bar_state(), 0);
    }

    TEST_F(WindowRequests, NestedDismissLocksHoldUntilBothScopesEnd)
    {
        ASSERT_FALSE(zub::core::back_blocked());
        ScopeKey outer = build_in_child([](Decorated d) { return std::move(d).dismiss_lock(); }, root());
        ScopeKey inner = Scope::new_child();
        zub::reactive::with_scope(
            inner, [&] { Decorated(leaf_piece("zub.label")).dismiss_lock().build(root()); });
        EXPECT_TRUE(zub::core::back_blocked());
        EXPECT_TRUE(zub::core::cover_hold_flag().get_untracked());
        Scope::dispose(outer);
        EXPECT_TRUE(zub::core::back_blocked()) << "one lock is left";
        EXPECT_TRUE(zub::core::cover_hold_flag().get_untracked());
        Scope::dispose(inner);
        EXPECT_FALSE(zub::core::back_blocked());
        EXPECT_FALSE(zub::core::cover_hold_flag().get_untracked());
    }

    TEST_F(WindowRequests, ADropAfterTheScopeIsGoneCallsNothing)
    {
        std::vector<std::string> dropped;
        zub::spec::DropTarget target;
        target.accepted_types = { "text/plain" };
        target.on_drop = [&](zub::spec::DropEvent event) {
            dropped.push_back(std::to_string(event.items.items.size()));
            return true;
        };
        NodeId inner;
        NodeId built;
        ScopeKey page = Scope::new_child();
        zub::reactive::with_scope(page, [&] {
            built = Decorated(leaf_piece("zub.label", &inner)).drop_target(std::move(target)).build(root());
        });
        ASSERT_NE(built, inner) << "the target's own container is the piece's node";
        EXPECT_EQ(tree->parent(inner), std::optional<NodeId>(built));
        std::optional<zub::core::DropTargetRecord> record = tree->drop_target(built);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->content_types, (std::vector<std::string> { "text/plain" }));
        ASSERT_TRUE(record->handlers.type && *record->handlers.type == typeid(zub::spec::DropTarget));
        const auto& scoped = *static_cast<const zub::spec::DropTarget*>(record->handlers.data.get());
        zub::spec::DropOffer offer { { "text/plain" }, { 1 }, 1, 1, true };
        auto payload = [] {
            return zub::spec::TransferPayload { { zub::spec::TransferItem {
                { { "text/plain", nullptr } } } } };
        };
        EXPECT_TRUE(zub::spec::drop_target_drop(scoped, offer, payload()));
        Scope::dispose(page);
        EXPECT_FALSE(zub::spec::drop_target_drop(scoped, offer, payload()));
        EXPECT_EQ(dropped, (std::vector<std::string> { "1" }));
    }

}
}
