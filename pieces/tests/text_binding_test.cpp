#include <memory>
#include <string>
#include <vector>

#include <zub/pieces/text_binding.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_props.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Scope;
    using zub::reactive::Signal;

    class TextBinding : public PieceTest {
    protected:
        NodeId label_node() { return leaf(root(), "zub.label"); }
        void bind_label(TextSource source, NodeId node, std::string shown, bool relayout)
        {
            bind_text(std::move(source), node, std::move(shown), relayout,
                [](const std::string& text) { return zub::spec::LabelUpdate::text(text); });
        }
        // Runs the drain after a laid-out tree; answers what was sent and whether a layout is due.
        std::pair<std::vector<std::string>, bool> drain()
        {
            tree->flush_layout();
            zub::reactive::drain_effects();
            bool relayout = tree->needs_layout();
            return { take_updates(), relayout };
        }
    };

    TEST_F(TextBinding, AComputedTextReachesTheNodeOnlyWhenItChanges)
    {
        Signal<int> count = Signal<int>::create(1);
        NodeId node = label_node();
        bind_label(
            TextSource::dynamic([count] { return count.get() > 9 ? "many" : "few"; }), node, "few", true);
        EXPECT_TRUE(take_updates().empty()) << "the node already shows the text";

        struct Step {
            const char* name;
            int count;
            std::vector<std::string> sent;
        };
        const Step steps[] = {
            { "same text from another value", 2, {} },
            { "a different text", 10, { "label text many" } },
            { "the same text again", 11, {} },
            { "back", 3, { "label text few" } },
        };
        for (const Step& step : steps) {
            count.set(step.count);
            EXPECT_EQ(drain().first, step.sent) << step.name;
        }
        EXPECT_EQ(tree->piece_props(node)->text, "few");
    }

    TEST_F(TextBinding, TheTextTheNodeShowsIsTheStartingPoint)
    {
        struct Case {
            const char* name;
            TextSource source;
            std::string shown;
            std::vector<std::string> sent_at_bind;
        };
        auto calls = std::make_shared<int>(0);
        Case cases[] = {
            { "a fixed text binds nothing", TextSource("Title"), "Something else", {} },
            { "a computed text the node shows", TextSource::dynamic([] { return std::string("Title"); }),
                "Title", {} },
            { "the node shows another text", TextSource::dynamic([] { return std::string("Title"); }), "",
                { "label text Title" } },
            { "a new text on every call",
                TextSource::dynamic([calls] { return "call " + std::to_string(++*calls); }), "call 0",
                { "label text call 1" } },
        };
        for (Case& c : cases) {
            NodeId node = label_node();
            bind_label(std::move(c.source), node, c.shown, false);
            EXPECT_EQ(take_updates(), c.sent_at_bind) << c.name;
        }
    }

    TEST_F(TextBinding, RelayoutIsAskedOnlyWhereTheTextChangesTheSize)
    {
        for (bool relayout : { true, false }) {
            Signal<std::string> text = Signal<std::string>::create("A");
            NodeId node = label_node();
            bind_label(TextSource::from_signal(text), node, "A", relayout);
            text.set("A longer title");
            auto [sent, pending] = drain();
            EXPECT_EQ(sent, std::vector<std::string> { "label text A longer title" }) << relayout;
            EXPECT_EQ(pending, relayout) << relayout;
        }
    }

    TEST_F(TextBinding, DisposingTheOwnerScopeStopsTheBindingAndReleasesTheSource)
    {
        Signal<std::string> text = Signal<std::string>::create_in("one", zub::reactive::root_scope());
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> watch = token;
        zub::reactive::ScopeKey page = Scope::new_child();
        NodeId node = label_node();
        zub::reactive::with_scope(page, [&] {
            bind_label(TextSource::dynamic([text, token] { return text.get(); }), node, "one", true);
        });
        token.reset();
        EXPECT_FALSE(watch.expired()) << "the binding holds the source";
        text.set("two");
        EXPECT_EQ(drain().first, std::vector<std::string> { "label text two" });

        Scope::dispose(page);
        EXPECT_TRUE(watch.expired()) << "released with the scope";
        text.set("three");
        EXPECT_TRUE(drain().first.empty());
        EXPECT_EQ(tree->piece_props(node)->text, "two");
    }

}
}
