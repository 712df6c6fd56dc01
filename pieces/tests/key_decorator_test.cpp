#include <zub/pieces/decorators.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using Marks = zub::core::HeadlessToolkit::KeyMarks;

    class KeyDecorator : public PieceTest {
    protected:
        std::optional<Marks> marks(NodeId node)
        {
            auto found = toolkit->key_marks.find(node.key());
            if (found == toolkit->key_marks.end())
                return std::nullopt;
            return found->second;
        }
        NativeEvent key(std::string text, uint8_t phase)
        {
            return { zub::core::EventKind::Key, zub::core::payload::Key { text, 0, phase, 0 } };
        }
    };

    TEST_F(KeyDecorator, KeysReachTheHandlerAndTheNodeAndItsWidgetsNodeAreMarked)
    {
        NodeId label;
        std::vector<std::string> heard;
        NodeId built = Decorated(leaf_piece("zub.label", &label))
                           .padding(EdgeInsets { 1, 1, 1, 1 })
                           .on_key([&](const zub::core::payload::Key& key) {
                               heard.push_back(key.text.value_or("") + ":" + std::to_string(key.phase));
                           })
                           .build(root());
        ASSERT_NE(built, label) << "the padding node carries no widget of its own";
        EXPECT_EQ(marks(built), std::optional<Marks>(Marks { true, false }));
        EXPECT_EQ(marks(label), std::optional<Marks>(Marks { true, false }))
            << "the widget's node is marked too";

        post(built, key("a", 0));
        post(built, NativeEvent::tap());
        post(built, key("a", 2));
        EXPECT_EQ(heard, (std::vector<std::string> { "a:0", "a:2" }));
    }

    TEST_F(KeyDecorator, ANodeWithItsOwnWidgetIsMarkedOnce)
    {
        NodeId label;
        NodeId built = Decorated(leaf_piece("zub.label", &label)).on_key([](const auto&) {}).build(root());
        EXPECT_EQ(built, label);
        EXPECT_EQ(toolkit->count("set_node_key_marks"), 1u);
    }

}
}
