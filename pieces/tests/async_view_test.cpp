#include <memory>
#include <string>
#include <vector>

#include <zub/pieces/async_view.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using State = zub::reactive::AsyncState<std::string, std::string>;
    using zub::reactive::Signal;

    class AsyncViewTest : public PieceTest {
    protected:
        // The texts of the labels the view shows now.
        std::vector<std::string> shown(NodeId view)
        {
            std::vector<std::string> texts;
            std::vector<NodeId> pending { view };
            while (!pending.empty()) {
                NodeId at = pending.back();
                pending.pop_back();
                const zub::core::Node* node = tree->node(at);
                if (!node)
                    continue;
                if (!node->piece.text.empty())
                    texts.push_back(node->piece.text);
                pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
            }
            return texts;
        }
        static std::shared_ptr<const std::string> text(std::string value)
        {
            return std::make_shared<const std::string>(std::move(value));
        }
        NodeId build_view(Signal<State> state, bool strict, int* builds)
        {
            return build_piece(
                boxed(AsyncView<std::string, std::string>([state] { return state.get(); },
                    [builds](const std::string& value) {
                        ++*builds;
                        return boxed(label("value " + value));
                    }).loading([] {
                          return boxed(label("loading"));
                      }).failed([](const std::string& e) {
                            return boxed(label("failed " + e));
                        }).strict(strict)),
                root());
        }
    };

    TEST_F(AsyncViewTest, EachStateShowsItsPieceAndAStrictViewGivesUpAKeptValue)
    {
        struct Step {
            const char* name;
            State state;
            std::vector<std::string> lenient;
            std::vector<std::string> strict;
        };
        auto kept = text("a");
        const Step steps[] = {
            { "nothing yet", State::idle(), {}, {} },
            { "first load", State::loading(), { "loading" }, { "loading" } },
            { "a value", State::ready(kept), { "value a" }, { "value a" } },
            { "refreshing keeps the value", State::refreshing(kept), { "value a" }, { "loading" } },
            { "a failed refresh keeps the value", State::failed(text("timeout"), kept), { "value a" },
                { "failed timeout" } },
            // Still a failure: a strict view keeps the failed piece it built.
            { "a failure without a value", State::failed(text("offline"), nullptr), { "failed offline" },
                { "failed timeout" } },
        };
        for (bool strict : { false, true }) {
            SCOPED_TRACE(strict ? "strict" : "lenient");
            Signal<State> state = Signal<State>::create(State::idle());
            int builds = 0;
            NodeId view = build_view(state, strict, &builds);
            for (const Step& step : steps) {
                SCOPED_TRACE(step.name);
                state.set(step.state);
                zub::reactive::drain_effects();
                EXPECT_EQ(shown(view), strict ? step.strict : step.lenient);
            }
            EXPECT_EQ(builds, 1) << "the value's piece is built only when the shown kind changes";
        }
    }

    TEST_F(AsyncViewTest, ANewValueOfTheSameKindIsNotRebuiltAndMissingPiecesShowNothing)
    {
        Signal<State> state = Signal<State>::create(State::ready(text("a")));
        int builds = 0;
        NodeId view = build_view(state, false, &builds);
        state.set(State::ready(text("b")));
        zub::reactive::drain_effects();
        EXPECT_EQ(builds, 1);
        EXPECT_EQ(shown(view), (std::vector<std::string> { "value a" }));

        Signal<State> bare = Signal<State>::create(State::loading());
        NodeId plain = build_piece(boxed(AsyncView<std::string, std::string>([bare] { return bare.get(); },
                                       [](const std::string& v) { return boxed(label(v)); })),
            root());
        EXPECT_TRUE(shown(plain).empty()) << "no loading piece: nothing";
        bare.set(State::failed(text("x"), nullptr));
        zub::reactive::drain_effects();
        EXPECT_TRUE(shown(plain).empty()) << "no failed piece: nothing";
    }

}
}
