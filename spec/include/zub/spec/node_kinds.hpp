#pragma once

#include <span>
#include <string_view>
#include <typeinfo>

#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/tree/node_kind.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/node_updates.hpp>

// One descriptor per built-in node kind: its name, the record a piece creates it with, the record
// its bindings update it with, and the layout defaults a backend applies to its widget. A new kind
// is an enumerator, one `KindRecords` specialisation here, the piece that makes it and the
// backend's renderer.
namespace zub::spec {

using zub::core::NodeKind;

// How a kind's widget takes part in layout.
struct KindLayout {
    // Whether layout asks the widget for a text baseline (the text-bearing kinds).
    bool text_baseline { false };
    // The least natural height the widget reports, in points (0: its own).
    double min_height { 0.0 };
};

// The records of a kind, for code that builds, updates or renders it. `void` where the kind has
// no record of its own.
template <NodeKind K> struct KindRecords {
    using Props = void;
    using Update = void;
    static constexpr KindLayout layout {};
};

// clang-format off
template <> struct KindRecords<NodeKind::Container> { using Props = ContainerProps; using Update = DecorationUpdate; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::Label> { using Props = LabelProps; using Update = LabelUpdate; static constexpr KindLayout layout { true }; };
template <> struct KindRecords<NodeKind::Button> { using Props = ButtonProps; using Update = ButtonUpdate; static constexpr KindLayout layout { true }; };
template <> struct KindRecords<NodeKind::Toggle> { using Props = ToggleProps; using Update = ToggleUpdate; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::Slider> { using Props = SliderProps; using Update = SliderUpdate; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::TextField> { using Props = TextFieldProps; using Update = TextFieldUpdate; static constexpr KindLayout layout { true }; };
template <> struct KindRecords<NodeKind::TextArea> { using Props = TextAreaProps; using Update = TextAreaUpdate; static constexpr KindLayout layout { true }; };
template <> struct KindRecords<NodeKind::Picker> { using Props = PickerProps; using Update = PickerChange; static constexpr KindLayout layout { true }; };
template <> struct KindRecords<NodeKind::Divider> { using Props = DividerProps; using Update = DividerProps; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::Canvas> { using Props = CanvasProps; using Update = void; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::Scroll> { using Props = ScrollProps; using Update = void; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::Image> { using Props = ImageProps; using Update = ImageUpdate; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::Progress> { using Props = ProgressProps; using Update = ProgressUpdate; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::Nav> { using Props = NavProps; using Update = NavHostChange; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::NavPage> { using Props = NavPageProps; using Update = NavPageChange; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::NavMenu> { using Props = NavMenuProps; using Update = NavMenuChange; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::List> { using Props = ListProps; using Update = zub::core::ListUpdate; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::Tree> { using Props = TreeProps; using Update = zub::core::TreeUpdate; static constexpr KindLayout layout { true }; };
template <> struct KindRecords<NodeKind::Cover> { using Props = CoverNodeProps; using Update = CoverUpdate; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::Inspector> { using Props = InspectorProps; using Update = InspectorProps; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::InspectorPane> { using Props = InspectorPaneProps; using Update = void; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::Split> { using Props = SplitProps; using Update = SplitUpdate; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::SplitPane> { using Props = SplitPaneProps; using Update = void; static constexpr KindLayout layout {}; };
template <> struct KindRecords<NodeKind::ListItem> { using Props = ListItemProps; using Update = ListItemUpdate; static constexpr KindLayout layout { true, 44.0 }; };
// clang-format on

// The descriptor of one built-in kind, as the table holds it.
struct KindDescriptor {
    NodeKind kind { NodeKind::Custom };
    std::string_view name; // the kind's name in automation answers and logs
    const std::type_info* props { nullptr }; // null: no record of its own
    const std::type_info* update { nullptr }; // null: no record of its own
    KindLayout layout {};
};

// Every built-in kind's descriptor, in the order of NodeKind.
std::span<const KindDescriptor> kind_descriptors();
// The descriptor of a built-in kind; none for Custom.
const KindDescriptor* kind_descriptor(NodeKind kind);
// The layout defaults of a kind by its name; a name outside the built-in kinds (a piece's own
// renderer) gets a text baseline, since its widget may well show text.
KindLayout kind_layout(std::string_view name);

}
