#include "app_fixture.hpp"
#include "posted_jobs.hpp"

#include <vitrello/pages/stack.hpp>
#include <zub/core/dialogs/present.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/navigation/navigation.hpp>

namespace vitrello {
namespace {

    using pages::StackPageRoute;
    using pages::stack::StackState;
    using test::AppTest;

    class StackPage : public AppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            test::PostedJobs::get();
            zub::core::reset_navigation();
        }
        void TearDown() override
        {
            AppTest::TearDown();
            zub::core::reset_navigation();
        }
        std::vector<std::string> routes(const StackState& state)
        {
            std::vector<std::string> out;
            for (const StackPageRoute& route : state.routes.get_untracked())
                out.push_back(route.text());
            return out;
        }
        size_t alerts() { return zub::core::headless_toolkit(*tree).dialogs.size(); }
    };

    TEST_F(StackPage, WithUnsavedChangesBackAsksFirstAndKeepsTheStack)
    {
        StackState state = StackState::create();
        zub::core::NodeId built = zub::pieces::build_piece(pages::stack::stack_view(state), tree->root());
        EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::element_id, built),
            std::optional<std::string>("demo_stack"));
        state.routes.set({ StackPageRoute::numbered(1), StackPageRoute::item(2) });
        zub::reactive::drain_effects();

        // Clear: one page goes.
        EXPECT_TRUE(zub::core::navigate_back());
        zub::reactive::drain_effects();
        EXPECT_EQ(routes(state), (std::vector<std::string> { "1" }));
        EXPECT_EQ(alerts(), 0u);

        // Dirty: the step is held, the stack kept, the confirmation shown.
        state.routes.set({ StackPageRoute::numbered(1), StackPageRoute::numbered(3) });
        state.dirty.set(true);
        zub::reactive::drain_effects();
        EXPECT_FALSE(zub::core::navigate_back()) << "the held step reports that nothing was left";
        zub::reactive::drain_effects();
        EXPECT_EQ(routes(state), (std::vector<std::string> { "1", "3" }));
        ASSERT_EQ(alerts(), 1u);
        const auto& shown = zub::core::headless_toolkit(*tree).dialogs.back();
        const auto* alert = std::get_if<zub::core::PresentSpec::Alert>(&shown.second.content);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, "Discard changes?");

        // Cancelled: nothing changes; confirmed: the flag clears and one page goes.
        zub::core::deliver_answer(shown.first, zub::core::Answer::chosen(0));
        test::PostedJobs::get().run_main();
        zub::reactive::drain_effects();
        EXPECT_EQ(routes(state), (std::vector<std::string> { "1", "3" }));
        EXPECT_TRUE(state.dirty.get_untracked());

        EXPECT_FALSE(zub::core::navigate_back());
        ASSERT_EQ(alerts(), 2u);
        zub::core::deliver_answer(
            zub::core::headless_toolkit(*tree).dialogs.back().first, zub::core::Answer::chosen(1));
        test::PostedJobs::get().run_main();
        zub::reactive::drain_effects();
        EXPECT_EQ(routes(state), (std::vector<std::string> { "1" }));
        EXPECT_FALSE(state.dirty.get_untracked());
    }

}
}
