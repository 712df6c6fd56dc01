#pragma once

#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/pieces/cover.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/node_updates.hpp>

namespace zub::pieces::testing {

using zub::core::HeadlessWidget;
using zub::core::PropsValue;

// The "not set" value of a piece's numeric properties.
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

inline std::string number_text(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// A readable line for each update that reached a widget.
inline std::string describe(const PropsValue& props)
{
    if (const auto* p = props.get<zub::spec::ProgressUpdate>()) {
        if (p->tag == zub::spec::ProgressUpdate::Tag::Fraction)
            return "fraction " + number_text(p->fraction);
        if (p->tag == zub::spec::ProgressUpdate::Tag::Spinning)
            return std::string("spinning ") + (p->spinning ? "on" : "off");
        return "indeterminate";
    }
    if (const auto* l = props.get<zub::spec::LabelUpdate>()) {
        if (std::holds_alternative<zub::spec::Color>(l->value))
            return "label colour";
        if (const auto* t = std::get_if<std::string>(&l->value))
            return "label text " + *t;
        if (const auto* f = std::get_if<zub::spec::TextAttributes>(&l->value))
            return "label font " + number_text(f->scale);
        if (std::holds_alternative<zub::spec::LineSettings>(l->value))
            return "label lines";
        return "label styled";
    }
    if (const auto* b = props.get<zub::spec::ButtonUpdate>()) {
        switch (b->tag) {
        case zub::spec::ButtonUpdate::Tag::Enabled:
            return std::string("enabled ") + (b->flag ? "on" : "off");
        case zub::spec::ButtonUpdate::Tag::Checked:
            return std::string("checked ") + (b->flag ? "on" : "off");
        case zub::spec::ButtonUpdate::Tag::Title:
            return "title " + b->title;
        case zub::spec::ButtonUpdate::Tag::TitleWithSymbol:
            return "title with symbol " + b->title + " "
                + (b->icon && std::holds_alternative<std::string>(*b->icon) ? std::get<std::string>(*b->icon)
                                                                            : "");
        default:
            return "button other";
        }
    }
    if (const auto* c = props.get<zub::spec::CoverUpdate>()) {
        switch (c->tag) {
        case zub::spec::CoverUpdate::Tag::Show:
            return std::string("cover show ") + (c->background ? "with background" : "plain") + " "
                + number_text(c->first) + (c->shielded ? " shielded" : "");
        case zub::spec::CoverUpdate::Tag::Dismiss:
            return "cover dismiss";
        default:
            return std::string("cover hold ") + (c->hold ? "on" : "off");
        }
    }
    if (const auto* d = props.get<zub::spec::DecorationUpdate>()) {
        if (const auto* whole = std::get_if<zub::spec::DecorationProps>(&d->value))
            return "decoration radius " + number_text(whole->corner_radius);
        return "decoration fill";
    }
    if (const auto* t = props.get<zub::spec::ToggleUpdate>())
        return std::string(t->tag == zub::spec::ToggleUpdate::Tag::On ? "toggle on " : "toggle enabled ")
            + (t->flag ? "yes" : "no");
    if (const auto* s = props.get<zub::spec::SliderUpdate>())
        return s->tag == zub::spec::SliderUpdate::Tag::Value
            ? "slider value " + number_text(s->value)
            : std::string("slider enabled ") + (s->flag ? "yes" : "no");
    if (const auto* f = props.get<zub::spec::TextFieldUpdate>()) {
        switch (f->tag) {
        case zub::spec::TextFieldUpdate::Tag::Text:
            return "field text " + f->text + (f->echo ? " (echo)" : "");
        case zub::spec::TextFieldUpdate::Tag::Placeholder:
            return "field placeholder " + f->placeholder.value_or("(none)");
        case zub::spec::TextFieldUpdate::Tag::Enabled:
            return std::string("field enabled ") + (f->flag ? "yes" : "no");
        default:
            return "field selection";
        }
    }
    if (const auto* a = props.get<zub::spec::TextAreaUpdate>()) {
        switch (a->tag) {
        case zub::spec::TextAreaUpdate::Tag::SetText:
            return "area text " + a->text;
        case zub::spec::TextAreaUpdate::Tag::SetEditable:
            return std::string("area editable ") + (a->flag ? "yes" : "no");
        case zub::spec::TextAreaUpdate::Tag::SetSpellCheck:
            return std::string("area spell check ") + (a->flag ? "yes" : "no");
        default:
            return std::string("area selectable ") + (a->flag ? "yes" : "no");
        }
    }
    if (const auto* text = props.get<std::string>())
        return "text " + *text;
    if (const auto* number = props.get<double>())
        return "number " + number_text(*number);
    if (const auto* i = props.get<zub::spec::ImageUpdate>()) {
        if (std::holds_alternative<std::optional<zub::spec::Color>>(i->value))
            return "image tint";
        const auto& source = std::get<zub::spec::ImageSource>(i->value);
        switch (source.tag) {
        case zub::spec::ImageSource::Tag::Handle:
            return "image handle " + std::to_string(source.handle);
        case zub::spec::ImageSource::Tag::Bytes:
            return "image bytes";
        case zub::spec::ImageSource::Tag::Drawing:
            return "image drawing";
        default:
            return "image " + source.name;
        }
    }
    return "other";
}

// Main and delayed jobs queue here; the posters are process-wide and installed once, so every
// test of the binary shares these queues.
struct Jobs {
    static std::deque<zub::reactive::MainJob>& main()
    {
        static std::deque<zub::reactive::MainJob> queue;
        return queue;
    }
    static std::deque<zub::reactive::MainJob>& delayed()
    {
        static std::deque<zub::reactive::MainJob> queue;
        return queue;
    }
    static void install()
    {
        static bool done = [] {
            zub::reactive::install_main_poster(
                [](zub::reactive::MainJob job) { Jobs::main().push_back(std::move(job)); });
            zub::reactive::install_delayed_poster(
                [](uint32_t, zub::reactive::MainJob job) { Jobs::delayed().push_back(std::move(job)); });
            return true;
        }();
        (void)done;
    }
    static void run(std::deque<zub::reactive::MainJob>& queue)
    {
        while (!queue.empty()) {
            zub::reactive::MainJob job = std::move(queue.front());
            queue.pop_front();
            std::move(job)();
        }
    }
};

// Each test runs in a child scope of the thread's runtime over a fresh headless tree; updates
// that reach widgets are recorded as text. The piece libraries' tests (pieces/, piece-*/) share it;
// a fixture of theirs may replace the toolkit's callbacks after SetUp.
class PieceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zub::reactive::reset_after_panic();
        {
            zub::reactive::Borrow rt;
            rt->flush_scheduler = nullptr;
        }
        auto made = zub::core::make_headless_tree(400, 300);
        tree = made.get();
        toolkit = &zub::core::headless_toolkit(*made);
        toolkit->on_update = [this](HeadlessWidget& widget, const PropsValue& props) {
            updates.push_back(describe(props));
            update_keys.push_back(widget.node_key);
        };
        toolkit->on_create = [this](HeadlessWidget& widget) {
            auto found = naturals.find(widget.kind);
            if (found != naturals.end())
                widget.natural = found->second;
        };
        zub::core::install_tree(std::move(made));
        zub::core::CoreState& s = zub::core::core_state();
        s.event_queue.borrow_mut()->clear();
        s.dirty = false;
        zub::log::set_max_level(zub::log::Level::Error);
        scope = zub::reactive::Scope::new_child();
        zub::reactive::restore_owner(scope);
    }
    void TearDown() override
    {
        zub::reactive::reset_after_panic();
        if (zub::reactive::Scope::is_alive(scope)) // a test may have disposed it itself
            zub::reactive::Scope::dispose(scope);
        zub::reactive::restore_owner(zub::reactive::root_scope());
        zub::core::install_tree(nullptr);
    }

    // A leaf node with its own widget, appended under the parent.
    NodeId leaf(NodeId parent, std::string_view kind, const PropsValue* props = nullptr)
    {
        zub::core::NewNode node;
        node.kind = kind;
        node.props = props;
        node.layout = std::make_shared<zub::core::NativeSizeLayout>();
        node.create_native = true;
        return zub::core::append_new_node(parent, std::move(node));
    }
    BoxedPiece leaf_piece(std::string_view kind, NodeId* built = nullptr)
    {
        return make_piece([this, kind, built](NodeId parent) {
            NodeId id = leaf(parent, kind);
            if (built)
                *built = id;
            return id;
        });
    }
    NodeId root() { return tree->root(); }
    zub::core::AccessibilityProps accessibility_of(NodeId id) { return tree->node(id)->accessibility; }
    std::vector<std::string> take_updates()
    {
        update_keys.clear();
        return std::exchange(updates, {});
    }
    void post(NodeId node, zub::core::NativeEvent event)
    {
        zub::core::post_event(node.key(), std::move(event));
    }

    zub::core::NativeTree* tree { nullptr };
    zub::core::HeadlessToolkit* toolkit { nullptr };
    std::map<std::string, zub::core::Size> naturals;
    std::vector<std::string> updates;
    std::vector<uint64_t> update_keys;
    zub::reactive::ScopeKey scope;
};

}
