#pragma once

#include <exception>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/images/image_types.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/log.hpp>
#include <zub/testing/panics.hpp>

namespace zub::core::testing {

// A menu item that runs `action`, with an optional role.
inline MenuItem menu_entry(std::string title, uint64_t action, uint8_t role = menu_role::None)
{
    MenuEntry e;
    e.title = std::move(title);
    e.action = action;
    e.role = role;
    return MenuItem::item(std::move(e));
}

// What a backend answers for a made image: its id and pixel size.
inline ImageMade image_made(uint64_t id, double width, double height)
{
    ImageMade m;
    m.id = id;
    m.info.width = width;
    m.info.height = height;
    return m;
}

// Installs a headless tree of the given size as this thread's tree and answers its toolkit.
inline HeadlessToolkit& install_headless(double width, double height)
{
    auto tree = make_headless_tree(width, height);
    HeadlessToolkit& toolkit = headless_toolkit(*tree);
    install_tree(std::move(tree));
    return toolkit;
}

// Props records of the shape the piece layer uses, for exercising the tree's piece-state cache.
struct LabelProps {
    uint8_t tag { 3 };
    std::string text;
    static inline int released = 0;
    LabelProps() = default;
    LabelProps(uint8_t t, std::string s)
        : tag(t)
        , text(std::move(s))
    {
    }
    LabelProps(LabelProps&& o) noexcept
        : tag(o.tag)
        , text(std::move(o.text))
    {
        o.moved_from = true;
    }
    ~LabelProps()
    {
        if (!moved_from)
            ++released;
    }
    bool moved_from { false };
    static void seed_piece_state(const LabelProps& p, PieceState& s) { s.text = p.text; }
    static void note_piece_state(const LabelProps& p, PieceState& s)
    {
        if (p.tag == 3 || p.tag == 6)
            s.text = p.text;
    }
};

struct ButtonProps {
    uint8_t tag { 9 };
    std::string title;
    bool value { false };
    static void seed_piece_state(const ButtonProps& p, PieceState& s)
    {
        s.text = p.title;
        s.enabled = 1;
    }
    static void note_piece_state(const ButtonProps& p, PieceState& s)
    {
        if (p.tag == 9 || p.tag == 10)
            s.text = p.title;
        else if (p.tag == 11)
            s.enabled = p.value;
        else if (p.tag == 12)
            s.flag = p.value;
    }
    static bool is_enabling_update(const ButtonProps& p) { return p.tag == 11 && p.value; }
};

struct PickerProps {
    enum class Tag : uint8_t { Index, Titles, Enabled } tag { Tag::Index };
    uint64_t index { 0 };
    std::vector<std::string> titles;
    bool enabled { true };
    static void note_piece_state(const PickerProps& p, PieceState& s)
    {
        switch (p.tag) {
        case Tag::Index:
            s.selected_index = int64_t(p.index);
            s.number = double(p.index);
            s.recompute_picker_text();
            break;
        case Tag::Titles:
            s.option_titles = p.titles;
            s.recompute_picker_text();
            break;
        case Tag::Enabled:
            s.enabled = p.enabled;
            break;
        }
    }
};

struct ProgressProps {
    uint64_t tag { 1 };
    double fraction { 0.0 };
    static void note_piece_state(const ProgressProps& p, PieceState& s)
    {
        if (p.tag == 0) {
            s.flag = 1;
            s.number = 0.0;
        } else if (p.tag == 1) {
            s.flag = 0;
            s.number = p.fraction;
        }
    }
};

struct OtherProps {
    int value { 0 };
};

// A handler that records what it receives, optionally running an action.
class RecordingHandler final : public NodeHandler {
public:
    explicit RecordingHandler(
        std::vector<std::string>* log, std::string name, std::function<void(const NativeEvent&)> action = {})
        : m_log(log)
        , m_name(std::move(name))
        , m_action(std::move(action))
    {
    }
    void call(const NativeEvent& event) override
    {
        m_log->push_back(m_name + ":" + std::to_string(event.tag()));
        if (m_action)
            m_action(event);
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    std::function<void(const NativeEvent&)> m_action;
};

inline NodeHandlerRef recorder(
    std::vector<std::string>& log, std::string name, std::function<void(const NativeEvent&)> action = {})
{
    return std::make_shared<RecordingHandler>(&log, std::move(name), std::move(action));
}

// Installs a fresh headless tree on the test thread and resets the per-thread flags.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = make_headless_tree(400, 300);
        tree = made.get();
        toolkit = &headless_toolkit(*made);
        install_tree(std::move(made));
        CoreState& s = core_state();
        s.event_queue.borrow_mut()->clear();
        s.dirty = false;
        s.focused_node.reset();
        s.current_animation = Animation {};
        zub::log::set_max_level(zub::log::Level::Warn);
    }
    void TearDown() override { install_tree(nullptr); }

    NodeId make(std::string_view kind, bool native, bool boundary = false, const PropsValue* props = nullptr)
    {
        NewNode spec;
        spec.kind = kind;
        spec.create_native = native;
        spec.layout_boundary = boundary;
        spec.props = props;
        return tree->create_node(std::move(spec));
    }
    HeadlessWidget& widget_of(NodeId id) { return HeadlessToolkit::widget(tree->node(id)->native_view); }
    HeadlessWidget& root_widget() { return widget_of(tree->root()); }
    std::vector<uint64_t> native_children_keys(NodeId id)
    {
        std::vector<uint64_t> keys;
        for (auto& child : widget_of(id).children)
            keys.push_back(child->node_key);
        return keys;
    }

    NativeTree* tree { nullptr };
    HeadlessToolkit* toolkit { nullptr };
};

// Runs the body on a new thread with a fresh headless tree installed, so that every per-thread
// registry starts empty; a failure inside is rethrown on the calling thread.
template <class F> void on_fresh_tree_thread(F body)
{
    std::exception_ptr error;
    std::thread([&] {
        try {
            auto made = make_headless_tree(400, 300);
            NativeTree& tree = *made;
            HeadlessToolkit& toolkit = headless_toolkit(*made);
            install_tree(std::move(made));
            struct Uninstall {
                ~Uninstall() { install_tree(nullptr); }
            } uninstall;
            zub::log::set_max_level(zub::log::Level::Warn);
            body(tree, toolkit);
        } catch (...) {
            error = std::current_exception();
        }
    }).join();
    if (error)
        std::rethrow_exception(error);
}

using zub::testing::panic_text;

}
