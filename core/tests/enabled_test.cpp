#include "test_support.hpp"

#include <zub/core/tree/node_handler.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::core::testing {
namespace {

    struct SwitchProps {
        bool enabled { true };
        static void seed_piece_state(const SwitchProps& p, PieceState& s) { s.enabled = p.enabled; }
    };

    class EnabledTest : public TreeTest {
    protected:
        void SetUp() override
        {
            TreeTest::SetUp();
            set_enabled_patch_provider([](NodeKind, bool enabled) -> std::optional<PropsValue> {
                return PropsValue::make(SwitchProps { enabled });
            });
            toolkit->on_update = [this](HeadlessWidget& w, const PropsValue& props) {
                if (const SwitchProps* p = props.get<SwitchProps>())
                    applied.emplace_back(w.node_key, p->enabled);
            };
        }
        void TearDown() override
        {
            set_enabled_patch_provider(nullptr);
            TreeTest::TearDown();
        }
        NodeId add(NodeId parent, std::string_view kind, bool native, bool enabled = true)
        {
            SwitchProps props { enabled };
            PropsValue value = PropsValue::make(props);
            NodeId n = make(kind, native, false, &value);
            tree->append_child(parent, n);
            return n;
        }
        std::vector<std::pair<uint64_t, bool>> applied;
    };

    TEST_F(EnabledTest, DisablingASubtreeReappliesEffectiveStateOfControls)
    {
        NodeId box = add(tree->root(), "zub.container", false);
        NodeId button = add(box, "zub.button", true);
        NodeId off_toggle = add(box, "zub.toggle", true, false); // its own props say disabled
        NodeId label = add(box, "zub.label", true);
        NodeId field_holder = add(box, "zub.stack", true);
        NodeId field = add(field_holder, "zub.text_field", true);

        tree->set_enabled(box, false);
        // Sensitivity goes to the topmost widgets only; the toolkit passes it down.
        EXPECT_FALSE(widget_of(button).sensitive);
        EXPECT_FALSE(widget_of(label).sensitive);
        EXPECT_FALSE(widget_of(field_holder).sensitive);
        EXPECT_TRUE(widget_of(field).sensitive);
        using Applied = std::vector<std::pair<uint64_t, bool>>;
        EXPECT_EQ(applied,
            (Applied { { button.key(), false }, { off_toggle.key(), false }, { field.key(), false } }));
        EXPECT_TRUE(tree->is_disabled(field));
        EXPECT_FALSE(tree->is_disabled(tree->root()));

        applied.clear();
        tree->set_enabled(box, false); // already in the set: nothing happens
        EXPECT_TRUE(applied.empty());
        tree->set_enabled(button, true); // disabled through the ancestor: no change
        EXPECT_TRUE(tree->is_disabled(button));
        EXPECT_TRUE(applied.empty());

        tree->set_enabled(box, true);
        EXPECT_TRUE(widget_of(button).sensitive);
        EXPECT_EQ(applied,
            (Applied { { button.key(), true }, { off_toggle.key(), false }, { field.key(), true } }));
        EXPECT_FALSE(tree->is_disabled(field));
    }

    TEST_F(EnabledTest, DisabledNodesDropTapsButHearLeavesAndReleases)
    {
        NodeId box = add(tree->root(), "zub.container", false);
        NodeId widget = add(box, "zub.label", true);
        std::vector<std::string> log;
        tree->add_event_handler(widget, recorder(log, "w"));
        tree->set_enabled(box, false);
        struct Case {
            const char* name;
            NativeEvent event;
            bool delivered;
        };
        const Case cases[] = {
            { "tap", NativeEvent::tap_at(1, 1), false },
            { "press down", NativeEvent::press(1, 1, true), false },
            { "press up", NativeEvent::press(1, 1, false), true },
            { "hover enter", NativeEvent::hover(1, 1, 0), false },
            { "hover motion", NativeEvent::hover(1, 1, 1), false },
            { "hover leave", NativeEvent::hover(1, 1, 2), true },
            { "focus", NativeEvent::focus(true), true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            log.clear();
            post_event(widget.key(), NativeEvent { c.event });
            EXPECT_EQ(log.size(), c.delivered ? 1u : 0u);
        }
        tree->set_enabled(box, true);
        log.clear();
        post_event(widget.key(), NativeEvent::tap_at(1, 1));
        EXPECT_EQ(log.size(), 1u);
    }

    TEST_F(EnabledTest, GestureEventsGoToTheOwningNode)
    {
        NodeId outer = add(tree->root(), "zub.container", false);
        NodeId widget = add(outer, "zub.label", true);
        std::vector<std::string> log;
        tree->add_event_handler(outer, recorder(log, "outer"));
        tree->add_event_handler(widget, recorder(log, "widget"));
        tree->enable_gesture(outer, GestureKind::Tap);
        post_event(widget.key(), NativeEvent::tap_at(1, 1));
        post_event(widget.key(), NativeEvent::drag(1, 1, 0, 0, 0)); // no Drag owner: stays
        post_event(widget.key(), NativeEvent::tap()); // a button's activation is not a gesture
        EXPECT_EQ(log, (std::vector<std::string> { "outer:12", "widget:22", "widget:0" }));
    }

    TEST_F(EnabledTest, HandlersOfDisposedScopesAreSilentAndGoWithTheirNode)
    {
        using zub::reactive::Scope;
        NodeId widget = add(tree->root(), "zub.label", true);
        auto alive = std::make_shared<int>(0);
        std::weak_ptr<int> watch = alive;
        zub::reactive::ScopeKey scope = Scope::new_root();
        zub::reactive::ScopeKey seen_owner {};
        std::vector<int> calls;
        zub::reactive::with_scope(scope, [&] {
            on_node_event(widget, [&calls, &seen_owner, keep = std::move(alive)](const NativeEvent& e) {
                seen_owner = zub::reactive::current_scope();
                calls.push_back(int(e.tag()));
            });
        });
        post_event(widget.key(), NativeEvent::tap_at(0, 0));
        EXPECT_EQ(calls, std::vector { 12 });
        EXPECT_EQ(seen_owner, scope); // the closure ran under its owner scope
        Scope::dispose(scope);
        post_event(widget.key(), NativeEvent::tap_at(0, 0));
        EXPECT_EQ(calls, std::vector { 12 });
        EXPECT_FALSE(watch.expired()) << "the disposed scope's handler stays in the list";
        tree->remove_node(widget);
        EXPECT_TRUE(watch.expired()) << "removing the node releases its handlers";
    }

}
}
