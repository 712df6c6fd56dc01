#include <optional>
#include <string_view>
#include <typeinfo>

#include <gtest/gtest.h>

#include <zub/spec/node_kinds.hpp>

namespace {

using zub::core::node_kind_name;
using zub::core::node_kind_of;
using zub::core::NodeKind;
using namespace zub::spec;

TEST(NodeKinds, NamesAndBaselines)
{
    struct Case {
        const char* name;
        NodeKind kind;
        bool baseline;
    } cases[] = {
        { "zub.container", NodeKind::Container, false },
        { "zub.label", NodeKind::Label, true },
        { "zub.labels", NodeKind::Custom, true },
        { "zub.piece.media", NodeKind::Custom, true },
        { "zub.image", NodeKind::Image, false },
        { "zub.canvas", NodeKind::Canvas, false },
        { "zub.tree", NodeKind::Tree, true },
        { "zub.list_item", NodeKind::ListItem, true },
        { "zub.split_pane", NodeKind::SplitPane, false },
        { "zub.picker", NodeKind::Picker, true },
        { "zub.text_area", NodeKind::TextArea, true },
        { "zub.layout", NodeKind::Layout, false },
        { "", NodeKind::Custom, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(node_kind_of(c.name), c.kind) << c.name;
        EXPECT_EQ(kind_layout(c.name).text_baseline, c.baseline) << c.name;
    }
    EXPECT_EQ(node_kind_name(NodeKind::Custom), "");
    EXPECT_EQ(kind_descriptor(NodeKind::Custom), nullptr);
}

TEST(NodeKinds, OneDescriptorPerKindInTheOrderOfTheKinds)
{
    ASSERT_EQ(kind_descriptors().size(), zub::core::NODE_KIND_COUNT);
    size_t without_baseline = 0;
    for (size_t i = 0; i < kind_descriptors().size(); ++i) {
        const KindDescriptor& descriptor = kind_descriptors()[i];
        EXPECT_EQ(descriptor.kind, NodeKind(i));
        EXPECT_EQ(kind_descriptor(NodeKind(i)), &descriptor);
        EXPECT_TRUE(descriptor.name.starts_with("zub.")) << descriptor.name;
        EXPECT_EQ(node_kind_of(descriptor.name), descriptor.kind) << descriptor.name;
        without_baseline += !descriptor.layout.text_baseline;
    }
    EXPECT_EQ(without_baseline, 19u); // all but the seven text-bearing kinds
}

bool same_type(const std::type_info* a, const std::type_info* b) { return a && b ? *a == *b : a == b; }

TEST(NodeKinds, DescriptorsNameTheKindsRecords)
{
    struct Case {
        NodeKind kind;
        const std::type_info* props;
        const std::type_info* update;
    } cases[] = {
        { NodeKind::Label, &typeid(LabelProps), &typeid(LabelUpdate) },
        { NodeKind::Button, &typeid(ButtonProps), &typeid(ButtonUpdate) },
        { NodeKind::Toggle, &typeid(ToggleProps), &typeid(ToggleUpdate) },
        { NodeKind::Slider, &typeid(SliderProps), &typeid(SliderUpdate) },
        { NodeKind::TextField, &typeid(TextFieldProps), &typeid(TextFieldUpdate) },
        { NodeKind::TextArea, &typeid(TextAreaProps), &typeid(TextAreaUpdate) },
        { NodeKind::Picker, &typeid(PickerProps), &typeid(PickerChange) },
        { NodeKind::Progress, &typeid(ProgressProps), &typeid(ProgressUpdate) },
        { NodeKind::Image, &typeid(ImageProps), &typeid(ImageUpdate) },
        { NodeKind::Container, &typeid(zub::core::ContainerProps), &typeid(DecorationUpdate) },
        { NodeKind::Cover, &typeid(CoverNodeProps), &typeid(CoverUpdate) },
        { NodeKind::List, &typeid(ListProps), &typeid(zub::core::ListUpdate) },
        { NodeKind::Divider, &typeid(DividerProps), &typeid(DividerProps) },
        { NodeKind::Canvas, &typeid(CanvasProps), nullptr },
        { NodeKind::ListCell, nullptr, nullptr },
        { NodeKind::Layout, nullptr, nullptr },
    };
    for (const Case& c : cases) {
        const KindDescriptor* descriptor = kind_descriptor(c.kind);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_TRUE(same_type(descriptor->props, c.props)) << descriptor->name;
        EXPECT_TRUE(same_type(descriptor->update, c.update)) << descriptor->name;
    }
    EXPECT_EQ(kind_descriptor(NodeKind::ListItem)->layout.min_height, 44.0);
    EXPECT_EQ(kind_descriptor(NodeKind::Label)->layout.min_height, 0.0);
}

}
