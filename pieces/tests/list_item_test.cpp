#include <map>
#include <string>
#include <vector>

#include <zub/core/environment/native_support.hpp>
#include <zub/pieces/list_item.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/node_props.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Signal;
    using zub::spec::ListItemProps;
    using zub::spec::ListItemUpdate;

    std::string describe_item(const ListItemUpdate& update)
    {
        switch (update.tag) {
        case ListItemUpdate::Tag::Title:
            return "title " + update.text;
        case ListItemUpdate::Tag::Subtitle:
            return "subtitle " + update.text;
        case ListItemUpdate::Tag::Trailing:
            return "trailing " + update.text;
        case ListItemUpdate::Tag::Symbol:
            return update.symbol ? "symbol #" + std::to_string(*update.symbol) : "symbol " + update.text;
        case ListItemUpdate::Tag::Tint:
            return "tint";
        case ListItemUpdate::Tag::Checked:
            return std::string("checked ") + (update.checked ? "yes" : "no");
        }
        return "?";
    }

    class ListItemTest : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_update = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* update = props.get<ListItemUpdate>())
                    sent.push_back(describe_item(*update));
                else
                    sent.push_back("other for " + widget.kind);
            };
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* item = props.get<ListItemProps>())
                    created[widget.node_key] = *item;
            };
        }
        void native()
        {
            toolkit->support.push_back({ zub::core::Cap::ListItem, zub::core::Support::Native });
        }
        NodeId build_item(ListItem item) { return build_piece(boxed(std::move(item)), root()); }
        void settle() { zub::reactive::drain_effects(); }

        std::vector<std::string> sent;
        std::map<uint64_t, ListItemProps> created;
    };

    TEST_F(ListItemTest, ANativeItemIsOneRowNodeCreatedWithItsTexts)
    {
        native();
        struct Case {
            const char* name;
            std::function<ListItem()> make;
            ListItemProps expected;
        };
        ListItemProps title_only;
        title_only.title = "Wi-Fi";
        ListItemProps full { "Wi-Fi", "Connected", "5 GHz", "", true };
        full.symbol = uint8_t(7);
        ListItemProps named { "Sound", "", "", "speaker", false };
        const Case cases[] = {
            { "only a title", [] { return list_item("Wi-Fi"); }, title_only },
            { "every part, a built-in symbol passed through by id",
                [] {
                    return list_item("Wi-Fi")
                        .subtitle("Connected")
                        .trailing("5 GHz")
                        .with_symbol(7)
                        .checked(ValueSource<bool>(true));
                },
                full },
            { "a named symbol",
                [] {
                    return list_item("Sound")
                        .symbol(std::string("speaker"))
                        .checked(ValueSource<bool>(false));
                },
                named },
        };
        for (const Case& c : cases) {
            NodeId node = build_item(c.make());
            EXPECT_EQ(tree->node(node)->kind, "zub.list_item") << c.name;
            EXPECT_TRUE(tree->node(node)->children.empty()) << c.name;
            EXPECT_TRUE(tree->node(node)->traits.expand_width) << c.name;
            EXPECT_TRUE(tree->node(node)->traits.flush_row) << c.name;
            ASSERT_TRUE(created.contains(node.key())) << c.name;
            EXPECT_EQ(created[node.key()], c.expected) << c.name;
        }
        EXPECT_TRUE(sent.empty()) << "fixed parts need no update";
    }

    TEST_F(ListItemTest, EachDynamicPartUpdatesOnlyItselfAndOnlyOnAChange)
    {
        native();
        Signal<std::string> title = Signal<std::string>::create("Battery");
        Signal<std::string> subtitle = Signal<std::string>::create("Charging");
        Signal<std::string> symbol = Signal<std::string>::create("battery-full");
        Signal<bool> checked = Signal<bool>::create(false);
        NodeId node = build_item(list_item(TextSource::from_signal(title))
                                     .subtitle(TextSource::from_signal(subtitle))
                                     .trailing("80 %")
                                     .symbol(std::make_shared<const std::function<std::string()>>(
                                         [symbol] { return symbol.get(); }))
                                     .checked(ValueSource<bool>::from_signal(checked)));
        EXPECT_EQ(created[node.key()].icon, "battery-full");
        EXPECT_TRUE(sent.empty());

        struct Step {
            const char* name;
            std::function<void()> change;
            std::vector<std::string> sent;
        };
        const Step steps[] = {
            { "the subtitle alone", [&] { subtitle.set("Full"); }, { "subtitle Full" } },
            { "the title recomputed to the same text", [&] { title.set("Battery"); }, {} },
            { "the title", [&] { title.set("Power"); }, { "title Power" } },
            { "the symbol", [&] { symbol.set("battery-low"); }, { "symbol battery-low" } },
            { "checked", [&] { checked.set(true); }, { "checked yes" } },
            { "checked again", [&] { checked.set(true); }, {} },
        };
        for (const Step& step : steps) {
            sent.clear();
            step.change();
            settle();
            EXPECT_EQ(sent, step.sent) << step.name;
        }
    }

    TEST_F(ListItemTest, ResolvingASymbolLeavesIdsAloneAndCallsClosures)
    {
        Signal<std::string> name = Signal<std::string>::create("star");
        SymbolSource closure
            = std::make_shared<const std::function<std::string()>>([name] { return name.get(); });
        EXPECT_EQ(resolve_symbol(SymbolSource(uint8_t(12)), false), ResolvedSymbol(uint8_t(12)));
        EXPECT_EQ(
            resolve_symbol(SymbolSource(std::string("heart")), false), ResolvedSymbol(std::string("heart")));
        EXPECT_EQ(resolve_symbol(closure, false), ResolvedSymbol(std::string("star")));
        EXPECT_EQ(resolve_symbol(SymbolSource {}, true), ResolvedSymbol {});
    }

    TEST_F(ListItemTest, APortableRowIsComposedOfPiecesAndShowsTheMarkWhileChecked)
    {
        Signal<bool> checked = Signal<bool>::create(false);
        NodeId row = build_item(list_item("Night mode")
                                    .subtitle("From sunset")
                                    .trailing("On")
                                    .with_symbol(3)
                                    .checked(ValueSource<bool>::from_signal(checked)));
        EXPECT_EQ(tree->node(row)->kind, "zub.container");
        std::vector<NodeId> parts = tree->node(row)->children;
        ASSERT_EQ(parts.size(), 4u);
        // The symbol in its 20 × 20 frame, the two texts in a column, the trailing text, the mark.
        std::vector<std::string> texts;
        for (NodeId text : tree->node(parts[1])->children)
            texts.push_back(tree->node(text)->piece.text);
        EXPECT_EQ(texts, (std::vector<std::string> { "Night mode", "From sunset" }));
        EXPECT_EQ(tree->node(parts[2])->kind, "zub.label");
        EXPECT_EQ(tree->node(parts[2])->piece.text, "On");
        NodeId mark_holder = parts[3];
        EXPECT_TRUE(tree->node(mark_holder)->children.empty());
        checked.set(true);
        settle();
        EXPECT_EQ(tree->node(mark_holder)->children.size(), 1u);
        checked.set(false);
        settle();
        EXPECT_TRUE(tree->node(mark_holder)->children.empty());
    }

}
}
