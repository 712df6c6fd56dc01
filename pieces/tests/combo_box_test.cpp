#include <zub/pieces/combo_box.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/native_controls.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Signal;
    using Items = std::vector<std::string>;

    class ComboBoxes : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* combo = props.get<zub::spec::ComboProps>())
                    created[widget.node_key] = *combo;
            };
            toolkit->on_update = [this](HeadlessWidget&, const PropsValue& props) {
                const auto* update = props.get<zub::spec::ComboUpdate>();
                if (!update) {
                    sent.push_back("other");
                } else if (const auto* text = std::get_if<zub::spec::ComboUpdate::Text>(&update->change)) {
                    sent.push_back("text " + text->text);
                } else {
                    std::string line = "items";
                    for (const std::string& item :
                        std::get<zub::spec::ComboUpdate::Items>(update->change).items)
                        line += " " + item;
                    sent.push_back(line);
                }
            };
        }
        void settle() { zub::reactive::drain_effects(); }
        NodeId build(ComboBox combo) { return build_piece(boxed(std::move(combo)), root()); }
        std::vector<std::string> take_sent() { return std::exchange(sent, {}); }

        Signal<Items> items = Signal<Items>::create(Items { "alpha", "beta", "gamma" });
        Signal<std::string> text = Signal<std::string>::create("beta");
        std::vector<std::string> sent;
        std::map<uint64_t, zub::spec::ComboProps> created;
    };

    TEST_F(ComboBoxes, TheNodeStartsFromTheSignalsAndThePlaceholder)
    {
        NodeId node = build(ComboBox(items, text).placeholder(TextSource("Flavour")));
        EXPECT_EQ(tree->node(node)->kind, zub::spec::COMBO_BOX_KIND);
        ASSERT_EQ(created.count(node.key()), 1u);
        const zub::spec::ComboProps* props = &created[node.key()];
        EXPECT_EQ(props->items, (Items { "alpha", "beta", "gamma" }));
        EXPECT_EQ(props->text, "beta");
        EXPECT_EQ(props->placeholder, "Flavour");
        EXPECT_TRUE(tree->node(node)->traits.expand_width);
        settle();
        EXPECT_TRUE(take_sent().empty()) << "the bindings start from what the node was created with";
    }

    TEST_F(ComboBoxes, APlaceholderIsReadOnceAtTheBuild)
    {
        Signal<std::string> hint = Signal<std::string>::create("first");
        NodeId node = build(ComboBox(items, text).placeholder(TextSource::from_signal(hint)));
        hint.set("second");
        settle();
        EXPECT_EQ(created[node.key()].placeholder, "first");
        EXPECT_TRUE(take_sent().empty());
        NodeId bare = build(ComboBox(items, text));
        EXPECT_EQ(created[bare.key()].placeholder, "");
    }

    TEST_F(ComboBoxes, TypingAndPickingReachTheTextSignalWithoutAnEcho)
    {
        NodeId node = build(ComboBox(items, text));
        struct Step {
            const char* name;
            std::function<void()> act;
            std::string text;
            std::vector<std::string> sent;
        };
        const Step steps[] = {
            { "typing writes the text and sends nothing back",
                [&] { post(node, NativeEvent::text_changed("del")); }, "del", {} },
            { "typing on", [&] { post(node, NativeEvent::text_changed("delta")); }, "delta", {} },
            { "the application writes the same text: nothing", [&] { text.set("delta"); }, "delta", {} },
            { "the application writes another text: sent", [&] { text.set("omega"); }, "omega",
                { "text omega" } },
            { "picking the third row writes its text and sends it",
                [&] { post(node, NativeEvent::selected(2)); }, "gamma", { "text gamma" } },
            { "row 3 of three: nothing", [&] { post(node, NativeEvent::selected(3)); }, "gamma", {} },
            { "a negative row: nothing", [&] { post(node, NativeEvent::selected(-1)); }, "gamma", {} },
            { "other events are ignored",
                [&] {
                    post(node, NativeEvent::tap());
                    post(node, NativeEvent::submitted());
                },
                "gamma", {} },
        };
        for (const Step& step : steps) {
            step.act();
            settle();
            EXPECT_EQ(text.get_untracked(), step.text) << step.name;
            EXPECT_EQ(take_sent(), step.sent) << step.name;
        }
    }

    TEST_F(ComboBoxes, AnApplicationTextWinsOverAPendingTypedText)
    {
        NodeId node = build(ComboBox(items, text));
        // The typed text is still on its way when the application writes its own.
        post(node, NativeEvent::text_changed("typed"));
        text.set("program");
        settle();
        EXPECT_EQ(take_sent(), (std::vector<std::string> { "text program" }));
        // The echo cell was emptied: the typed text written again is sent too.
        text.set("typed");
        settle();
        EXPECT_EQ(take_sent(), (std::vector<std::string> { "text typed" }));
    }

    TEST_F(ComboBoxes, ItemsAreSentWholeOnlyWhenTheyChange)
    {
        build(ComboBox(items, text));
        struct Step {
            const char* name;
            Items list;
            std::vector<std::string> sent;
        };
        const Step steps[] = {
            { "an equal list", { "alpha", "beta", "gamma" }, {} },
            { "one item more", { "alpha", "beta", "gamma", "delta" }, { "items alpha beta gamma delta" } },
            { "one item's text changed", { "alpha", "beta", "gamma", "Delta" },
                { "items alpha beta gamma Delta" } },
            { "a prefix of the list", { "alpha", "beta" }, { "items alpha beta" } },
            { "empty", {}, { "items" } },
        };
        for (const Step& step : steps) {
            items.set(step.list);
            settle();
            EXPECT_EQ(take_sent(), step.sent) << step.name;
        }
    }

    TEST_F(ComboBoxes, AfterItsScopeIsGoneTheControlWritesNothing)
    {
        zub::reactive::ScopeKey inner = zub::reactive::Scope::new_child();
        NodeId node = zub::reactive::with_scope(inner, [&] { return build(ComboBox(items, text)); });
        zub::reactive::Scope::dispose(inner);
        post(node, NativeEvent::text_changed("late"));
        text.set("program");
        settle();
        EXPECT_EQ(text.get_untracked(), "program");
        EXPECT_TRUE(take_sent().empty());
    }

}
}
