#pragma once

// The step table: every verb of the automation protocol with its verb text and its fields in
// declaration order (also the element order of the positional form), each with its wire name,
// its value form, whether it is required, and when the encoder leaves it out. The encoder, both
// decoders, the verb lookup, the element-id listing and the array-length messages are all driven
// from here; a field that is not required takes the value its member is initialised with in the
// step's struct (step.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <zub/script_protocol/step.hpp>

namespace zub::script::table {

// The value form of a field. Most follow from the member's type; the 64-bit unsigned members
// say which of their forms they take.
enum class Form : uint8_t {
    Text,
    Flag,
    Number,
    U8,
    U32,
    U64,
    Usize,
    // A list position named "usize" on the wire and "u64" in script documents.
    Position,
    I64,
    Point,
    Points,
    Texts,
    Args,
    Any,
    Mode,
    Shots,
    // A byte count written as a whole number or as a text such as "500MB".
    MemorySize,
};

enum class Need : uint8_t { Defaulted, Required };

// When the encoder writes the field: always, only when the flag is true, only when the optional
// holds a value.
enum class Emit : uint8_t { Always, WhenTrue, WhenPresent };

template <class T> struct is_optional : std::false_type {
};
template <class T> struct is_optional<std::optional<T>> : std::true_type {
};
template <class T> struct strip_optional {
    using type = T;
};
template <class T> struct strip_optional<std::optional<T>> {
    using type = T;
};

template <class M> constexpr Form natural_form()
{
    using T = typename strip_optional<M>::type;
    if constexpr (std::is_same_v<T, std::string>)
        return Form::Text;
    else if constexpr (std::is_same_v<T, bool>)
        return Form::Flag;
    else if constexpr (std::is_same_v<T, double>)
        return Form::Number;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return Form::U8;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return Form::U32;
    else if constexpr (std::is_same_v<T, uint64_t>)
        return Form::U64;
    else if constexpr (std::is_same_v<T, int64_t>)
        return Form::I64;
    else if constexpr (std::is_same_v<T, Point>)
        return Form::Point;
    else if constexpr (std::is_same_v<T, std::vector<Point>>)
        return Form::Points;
    else if constexpr (std::is_same_v<T, std::vector<std::string>>)
        return Form::Texts;
    else if constexpr (std::is_same_v<T, StepArgs>)
        return Form::Args;
    else if constexpr (std::is_same_v<T, Json>)
        return Form::Any;
    else if constexpr (std::is_same_v<T, PresentationMode>)
        return Form::Mode;
    else {
        static_assert(std::is_same_v<T, ShotPolicy>, "a step field of a type the codec does not know");
        return Form::Shots;
    }
}

// Whether `form` can be held by a member of type M.
template <class M> constexpr bool form_fits(Form form)
{
    using T = typename strip_optional<M>::type;
    if constexpr (std::is_same_v<T, uint64_t>)
        return form == Form::U64 || form == Form::Usize || form == Form::Position || form == Form::MemorySize;
    else
        return form == natural_form<M>();
}

template <class V, class M> struct Field {
    using Verb = V;
    using Member = M;
    std::string_view name;
    M V::*member;
    Form form;
    Need need;
    Emit emit;
};

inline constexpr Need REQUIRED = Need::Required;

template <class V, class M>
constexpr Field<V, M> field(
    std::string_view name, M V::*member, Need need = Need::Defaulted, Emit emit = Emit::Always)
{
    return { name, member, natural_form<M>(), need, emit };
}

template <class V, class M>
constexpr Field<V, M> field(std::string_view name, M V::*member, Form form, Need need = Need::Defaulted)
{
    return { name, member, form, need, Emit::Always };
}

template <class V, class... Fields> struct VerbSpec {
    std::string_view name;
    std::tuple<Fields...> fields;
    static constexpr size_t FIELD_COUNT = sizeof...(Fields);
};

template <class V, class... Fields>
constexpr VerbSpec<V, Fields...> verb(std::string_view name, Fields... fields)
{
    return { name, std::tuple<Fields...> { fields... } };
}

template <class V> constexpr int VERB = 0; // every alternative has its specialisation below

using S = Step;

// clang-format off
template <> constexpr auto VERB<S::IdCatalog> = verb<S::IdCatalog>("id_catalog");
template <> constexpr auto VERB<S::IdMounted> = verb<S::IdMounted>("id_mounted");
template <> constexpr auto VERB<S::WaitFor> = verb<S::WaitFor>("wait_for",
    field("id", &S::WaitFor::id, REQUIRED),
    field("timeout_secs", &S::WaitFor::timeout_secs));
template <> constexpr auto VERB<S::WaitIdle> = verb<S::WaitIdle>("wait_idle");
template <> constexpr auto VERB<S::MemoryUsage> = verb<S::MemoryUsage>("memory_usage",
    field("fail_if_above", &S::MemoryUsage::fail_if_above, Form::MemorySize));
template <> constexpr auto VERB<S::MemoryWatch> = verb<S::MemoryWatch>("memory_watch",
    field("interval_ms", &S::MemoryWatch::interval_ms, Form::U64, REQUIRED));
template <> constexpr auto VERB<S::ScrollTo> = verb<S::ScrollTo>("scroll_to",
    field("id", &S::ScrollTo::id, REQUIRED),
    field("edge", &S::ScrollTo::edge),
    field("x", &S::ScrollTo::x),
    field("y", &S::ScrollTo::y));
template <> constexpr auto VERB<S::Tap> = verb<S::Tap>("tap",
    field("id", &S::Tap::id, REQUIRED),
    field("if_present", &S::Tap::if_present),
    field("repeat", &S::Tap::repeat),
    field("at", &S::Tap::at),
    field("modifiers", &S::Tap::modifiers));
template <> constexpr auto VERB<S::Key> = verb<S::Key>("key",
    field("key", &S::Key::key, REQUIRED),
    field("id", &S::Key::id),
    field("modifiers", &S::Key::modifiers),
    field("phase", &S::Key::phase));
template <> constexpr auto VERB<S::Press> = verb<S::Press>("press",
    field("id", &S::Press::id, REQUIRED),
    field("at", &S::Press::at),
    field("release", &S::Press::release));
template <> constexpr auto VERB<S::LongPress> = verb<S::LongPress>("long_press",
    field("id", &S::LongPress::id, REQUIRED),
    field("at", &S::LongPress::at));
template <> constexpr auto VERB<S::DoubleTap> = verb<S::DoubleTap>("double_tap",
    field("id", &S::DoubleTap::id, REQUIRED),
    field("at", &S::DoubleTap::at));
template <> constexpr auto VERB<S::Touches> = verb<S::Touches>("touches",
    field("id", &S::Touches::id, REQUIRED),
    field("points", &S::Touches::points, REQUIRED),
    field("phase", &S::Touches::phase));
template <> constexpr auto VERB<S::Pointer> = verb<S::Pointer>("pointer",
    field("kind", &S::Pointer::kind, REQUIRED));
template <> constexpr auto VERB<S::Drop> = verb<S::Drop>("drop",
    field("id", &S::Drop::id, REQUIRED),
    field("files", &S::Drop::files),
    field("text", &S::Drop::text),
    field("at", &S::Drop::at),
    field("phase", &S::Drop::phase));
template <> constexpr auto VERB<S::Drag> = verb<S::Drag>("drag",
    field("id", &S::Drag::id, REQUIRED),
    field("from", &S::Drag::from, REQUIRED),
    field("to", &S::Drag::to, REQUIRED),
    field("steps", &S::Drag::steps),
    field("modifiers", &S::Drag::modifiers),
    field("velocity", &S::Drag::velocity));
template <> constexpr auto VERB<S::Hover> = verb<S::Hover>("hover",
    field("id", &S::Hover::id, REQUIRED),
    field("at", &S::Hover::at),
    field("leave", &S::Hover::leave));
template <> constexpr auto VERB<S::Pan> = verb<S::Pan>("pan",
    field("id", &S::Pan::id, REQUIRED),
    field("by", &S::Pan::by, REQUIRED),
    field("steps", &S::Pan::steps));
template <> constexpr auto VERB<S::Pinch> = verb<S::Pinch>("pinch",
    field("id", &S::Pinch::id, REQUIRED),
    field("scale", &S::Pinch::scale, REQUIRED),
    field("steps", &S::Pinch::steps));
template <> constexpr auto VERB<S::Rotate> = verb<S::Rotate>("rotate",
    field("id", &S::Rotate::id, REQUIRED),
    field("rotation", &S::Rotate::rotation, REQUIRED),
    field("steps", &S::Rotate::steps));
template <> constexpr auto VERB<S::Submit> = verb<S::Submit>("submit",
    field("id", &S::Submit::id, REQUIRED));
template <> constexpr auto VERB<S::Input> = verb<S::Input>("input",
    field("id", &S::Input::id, REQUIRED),
    field("text", &S::Input::text),
    field("key", &S::Input::key),
    field("args", &S::Input::args));
template <> constexpr auto VERB<S::SetValue> = verb<S::SetValue>("set_value",
    field("id", &S::SetValue::id, REQUIRED),
    field("value", &S::SetValue::value, REQUIRED));
template <> constexpr auto VERB<S::Toggle> = verb<S::Toggle>("toggle",
    field("id", &S::Toggle::id, REQUIRED),
    field("value", &S::Toggle::value));
template <> constexpr auto VERB<S::Activate> = verb<S::Activate>("activate",
    field("id", &S::Activate::id, REQUIRED),
    field("index", &S::Activate::index, Form::Usize, REQUIRED));
template <> constexpr auto VERB<S::Select> = verb<S::Select>("select",
    field("id", &S::Select::id, REQUIRED),
    field("index", &S::Select::index, REQUIRED),
    field("if_present", &S::Select::if_present, Need::Defaulted, Emit::WhenTrue));
template <> constexpr auto VERB<S::Reorder> = verb<S::Reorder>("reorder",
    field("id", &S::Reorder::id, REQUIRED),
    field("from", &S::Reorder::from, Form::Usize, REQUIRED),
    field("to", &S::Reorder::to, Form::Usize, REQUIRED));
template <> constexpr auto VERB<S::Undo> = verb<S::Undo>("undo");
template <> constexpr auto VERB<S::Redo> = verb<S::Redo>("redo");
template <> constexpr auto VERB<S::Expand> = verb<S::Expand>("expand",
    field("id", &S::Expand::id, REQUIRED),
    field("row", &S::Expand::row, REQUIRED),
    field("expanded", &S::Expand::expanded));
template <> constexpr auto VERB<S::TreeMove> = verb<S::TreeMove>("tree_move",
    field("id", &S::TreeMove::id, REQUIRED),
    field("row", &S::TreeMove::row, REQUIRED),
    field("parent", &S::TreeMove::parent),
    field("index", &S::TreeMove::index, Form::Usize));
template <> constexpr auto VERB<S::DeleteRow> = verb<S::DeleteRow>("delete_row",
    field("id", &S::DeleteRow::id, REQUIRED),
    field("row", &S::DeleteRow::row, Form::Position, REQUIRED));
template <> constexpr auto VERB<S::SwipeRow> = verb<S::SwipeRow>("swipe_row",
    field("id", &S::SwipeRow::id, REQUIRED),
    field("row", &S::SwipeRow::row, Form::Position, REQUIRED),
    field("edge", &S::SwipeRow::edge),
    field("action", &S::SwipeRow::action, Form::Position),
    field("label", &S::SwipeRow::label),
    field("key", &S::SwipeRow::key));
template <> constexpr auto VERB<S::WebEval> = verb<S::WebEval>("web_eval",
    field("id", &S::WebEval::id, REQUIRED),
    field("script", &S::WebEval::script, REQUIRED),
    field("contains", &S::WebEval::contains),
    field("text", &S::WebEval::text),
    field("timeout_secs", &S::WebEval::timeout_secs));
template <> constexpr auto VERB<S::ContextMenu> = verb<S::ContextMenu>("context_menu",
    field("id", &S::ContextMenu::id, REQUIRED),
    field("if_present", &S::ContextMenu::if_present),
    field("item_id", &S::ContextMenu::item_id),
    field("item", &S::ContextMenu::item),
    field("key", &S::ContextMenu::key),
    field("path", &S::ContextMenu::path));
template <> constexpr auto VERB<S::Menu> = verb<S::Menu>("menu",
    field("id", &S::Menu::id),
    field("item", &S::Menu::item),
    field("key", &S::Menu::key),
    field("path", &S::Menu::path));
template <> constexpr auto VERB<S::Toolbar> = verb<S::Toolbar>("toolbar",
    field("item", &S::Toolbar::item, REQUIRED),
    field("text", &S::Toolbar::text),
    field("key", &S::Toolbar::key),
    field("args", &S::Toolbar::args),
    field("on", &S::Toolbar::on),
    field("index", &S::Toolbar::index, Form::Position),
    field("submit", &S::Toolbar::submit));
template <> constexpr auto VERB<S::AssertVisible> = verb<S::AssertVisible>("assert_visible",
    field("id", &S::AssertVisible::id, REQUIRED));
template <> constexpr auto VERB<S::AssertMissing> = verb<S::AssertMissing>("assert_missing",
    field("id", &S::AssertMissing::id, REQUIRED));
template <> constexpr auto VERB<S::AssertHidden> = verb<S::AssertHidden>("assert_hidden",
    field("id", &S::AssertHidden::id, REQUIRED));
template <> constexpr auto VERB<S::AssertText> = verb<S::AssertText>("assert_text",
    field("id", &S::AssertText::id, REQUIRED),
    field("text", &S::AssertText::text),
    field("key", &S::AssertText::key),
    field("args", &S::AssertText::args),
    field("timeout_secs", &S::AssertText::timeout_secs));
template <> constexpr auto VERB<S::AssertValue> = verb<S::AssertValue>("assert_value",
    field("id", &S::AssertValue::id, REQUIRED),
    field("value", &S::AssertValue::value, REQUIRED));
template <> constexpr auto VERB<S::AssertFrame> = verb<S::AssertFrame>("assert_frame",
    field("id", &S::AssertFrame::id, REQUIRED),
    field("width", &S::AssertFrame::width),
    field("height", &S::AssertFrame::height),
    field("x", &S::AssertFrame::x),
    field("y", &S::AssertFrame::y),
    field("relative_to", &S::AssertFrame::relative_to),
    field("tolerance", &S::AssertFrame::tolerance));
template <> constexpr auto VERB<S::AssertDisplayed> = verb<S::AssertDisplayed>("assert_displayed",
    field("id", &S::AssertDisplayed::id, REQUIRED),
    field("opacity", &S::AssertDisplayed::opacity),
    field("tx", &S::AssertDisplayed::tx),
    field("ty", &S::AssertDisplayed::ty),
    field("width", &S::AssertDisplayed::width),
    field("height", &S::AssertDisplayed::height),
    field("background", &S::AssertDisplayed::background),
    field("tolerance", &S::AssertDisplayed::tolerance));
template <> constexpr auto VERB<S::SamplePixel> = verb<S::SamplePixel>("sample_pixel",
    field("id", &S::SamplePixel::id, REQUIRED),
    field("x", &S::SamplePixel::x, REQUIRED),
    field("y", &S::SamplePixel::y, REQUIRED),
    field("color", &S::SamplePixel::color, REQUIRED),
    field("tolerance", &S::SamplePixel::tolerance));
template <> constexpr auto VERB<S::AssertOpenedUrl> = verb<S::AssertOpenedUrl>("assert_opened_url",
    field("url", &S::AssertOpenedUrl::url, REQUIRED));
template <> constexpr auto VERB<S::AssertAnnounced> = verb<S::AssertAnnounced>("assert_announced",
    field("text", &S::AssertAnnounced::text, REQUIRED));
template <> constexpr auto VERB<S::AssertNative> = verb<S::AssertNative>("assert_native",
    field("id", &S::AssertNative::id, REQUIRED),
    field("text", &S::AssertNative::text),
    field("number", &S::AssertNative::number),
    field("checked", &S::AssertNative::checked),
    field("enabled", &S::AssertNative::enabled),
    field("visible", &S::AssertNative::visible));
template <> constexpr auto VERB<S::AssertNoPlaceholders> = verb<S::AssertNoPlaceholders>("assert_no_placeholders",
    field("allow", &S::AssertNoPlaceholders::allow));
template <> constexpr auto VERB<S::CloseWindow> = verb<S::CloseWindow>("close_window",
    field("window", &S::CloseWindow::window));
template <> constexpr auto VERB<S::Screenshot> = verb<S::Screenshot>("screenshot",
    field("name", &S::Screenshot::name, REQUIRED),
    field("timeout_secs", &S::Screenshot::timeout_secs, Need::Defaulted, Emit::WhenPresent),
    field("window", &S::Screenshot::window),
    field("in_process", &S::Screenshot::in_process));
template <> constexpr auto VERB<S::Pause> = verb<S::Pause>("pause",
    field("secs", &S::Pause::secs, REQUIRED));
template <> constexpr auto VERB<S::DeepLink> = verb<S::DeepLink>("deep_link",
    field("url", &S::DeepLink::url, REQUIRED));
template <> constexpr auto VERB<S::OpenUrl> = verb<S::OpenUrl>("open_url",
    field("url", &S::OpenUrl::url, REQUIRED));
template <> constexpr auto VERB<S::Navigate> = verb<S::Navigate>("navigate",
    field("route", &S::Navigate::route, REQUIRED));
template <> constexpr auto VERB<S::NavBack> = verb<S::NavBack>("nav_back",
    field("native", &S::NavBack::native, Need::Defaulted, Emit::WhenTrue));
template <> constexpr auto VERB<S::AssertRoute> = verb<S::AssertRoute>("assert_route",
    field("route", &S::AssertRoute::route, REQUIRED));
template <> constexpr auto VERB<S::DialogMode> = verb<S::DialogMode>("dialog_mode",
    field("mode", &S::DialogMode::mode, REQUIRED));
template <> constexpr auto VERB<S::AssertNotPresented> = verb<S::AssertNotPresented>("assert_not_presented");
template <> constexpr auto VERB<S::AssertPresented> = verb<S::AssertPresented>("assert_presented",
    field("title", &S::AssertPresented::title));
template <> constexpr auto VERB<S::Respond> = verb<S::Respond>("respond",
    field("button", &S::Respond::button),
    field("text", &S::Respond::text),
    field("path", &S::Respond::path),
    field("dismiss", &S::Respond::dismiss));
template <> constexpr auto VERB<S::A11yAudit> = verb<S::A11yAudit>("a11y_audit",
    field("id", &S::A11yAudit::id));
template <> constexpr auto VERB<S::Tests> = verb<S::Tests>("tests");
template <> constexpr auto VERB<S::RunTests> = verb<S::RunTests>("run_tests",
    field("filter", &S::RunTests::filter),
    field("shots", &S::RunTests::shots),
    field("timeout_secs", &S::RunTests::timeout_secs),
    field("case_timeout_secs", &S::RunTests::case_timeout_secs));
template <> constexpr auto VERB<S::Focus> = verb<S::Focus>("focus",
    field("id", &S::Focus::id, REQUIRED),
    field("focused", &S::Focus::focused));
template <> constexpr auto VERB<S::AssertFocused> = verb<S::AssertFocused>("assert_focused",
    field("id", &S::AssertFocused::id, REQUIRED),
    field("focused", &S::AssertFocused::focused));
template <> constexpr auto VERB<S::ExpectExit> = verb<S::ExpectExit>("expect_exit",
    field("within", &S::ExpectExit::within));
template <> constexpr auto VERB<S::SizeClass> = verb<S::SizeClass>("size_class",
    field("width", &S::SizeClass::width, REQUIRED),
    field("height", &S::SizeClass::height));
template <> constexpr auto VERB<S::Resize> = verb<S::Resize>("resize",
    field("width", &S::Resize::width),
    field("height", &S::Resize::height),
    field("restore", &S::Resize::restore));
// clang-format on

}
