#include "gtk_tree_fixture.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    // A tap handler that runs its action while its owner scope is alive.
    struct ScopedTap final : zub::core::NodeHandler {
        ScopedTap(zub::reactive::ScopeKey owner, std::function<void()> action)
            : owner(owner)
            , action(std::move(action))
        {
        }
        void call(const zub::core::NativeEvent& event) override
        {
            if (event.kind == zub::core::EventKind::Tap && zub::reactive::Scope::is_alive(owner))
                zub::reactive::with_scope(owner, action);
        }
        zub::reactive::ScopeKey owner;
        std::function<void()> action;
    };

    class GtkTreeTest : public GtkTreeFixture {
    protected:
        // column { label(text: count), button("Add one") } built under `scope`.
        void build_counter(zub::reactive::ScopeKey scope)
        {
            zub::reactive::with_scope(scope, [&] {
                NodeId root = *zub::core::current_root();
                column = append(root, "zub.container", zub::spec::ContainerProps {},
                    std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 8.0 }));
                label = append(column, "zub.label", zub::spec::LabelProps { "0" });
                button = append(column, "zub.button", zub::spec::ButtonProps { "Add one" });
                auto counter = count;
                zub::core::with_tree_call(&zub::core::NativeTree::add_event_handler, button,
                    std::make_shared<ScopedTap>(scope, [counter] { counter.update([](int& n) { ++n; }); }));
                zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            });
        }
    };

    TEST_F(GtkTreeTest, AClickOnTheButtonReachesTheNodesTapHandlerUntilTheScopeIsGone)
    {
        auto scope = zub::reactive::Scope::new_root();
        build_counter(scope);
        GtkWidget* gtk_label = widget_for(label);
        GtkWidget* gtk_button = widget_for(button);
        ASSERT_TRUE(GTK_IS_LABEL(gtk_label));
        ASSERT_TRUE(GTK_IS_BUTTON(gtk_button));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_label)), "0");
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(gtk_button)), "Add one");
        EXPECT_EQ(gtk_widget_get_parent(gtk_label), widget_for(column));
        EXPECT_EQ(gtk_widget_get_parent(widget_for(column)), content);

        g_signal_emit_by_name(gtk_button, "clicked");
        EXPECT_EQ(count.get(), 1);
        g_signal_emit_by_name(gtk_button, "clicked");
        run_pending();
        EXPECT_EQ(count.get(), 2);

        zub::reactive::Scope::dispose(scope);
        g_signal_emit_by_name(gtk_button, "clicked");
        run_pending();
        EXPECT_EQ(count.get(), 2);
    }

    TEST_F(GtkTreeTest, EventsBeforeASinkIsInstalledAreDropped)
    {
        auto scope = zub::reactive::Scope::new_root();
        build_counter(scope);
        install_event_sink(nullptr);
        g_signal_emit_by_name(widget_for(button), "clicked");
        run_pending();
        EXPECT_EQ(count.get(), 0);
        install_event_sink(core_event_sink());
        g_signal_emit_by_name(widget_for(button), "clicked");
        EXPECT_EQ(count.get(), 1);
        zub::reactive::Scope::dispose(scope);
    }

    TEST_F(GtkTreeTest, ButtonCreationRecordsSetSensitivityAndTheSelectedLook)
    {
        NodeId root = *zub::core::current_root();
        NodeId plain = append(root, "zub.button", zub::spec::ButtonProps { "a" });
        NodeId chosen = append(root, "zub.button", zub::spec::ButtonProps { "b", false, true });
        EXPECT_TRUE(gtk_widget_get_sensitive(widget_for(plain)));
        EXPECT_FALSE(gtk_widget_get_state_flags(widget_for(plain)) & GTK_STATE_FLAG_CHECKED);
        EXPECT_FALSE(gtk_widget_get_sensitive(widget_for(chosen)));
        EXPECT_TRUE(gtk_widget_get_state_flags(widget_for(chosen)) & GTK_STATE_FLAG_CHECKED);
    }

    TEST_F(GtkTreeTest, AReleasedOrDestroyedWidgetIsForgottenByTheRegistries)
    {
        auto scope = zub::reactive::Scope::new_root();
        build_counter(scope);
        GtkWidget* gtk_button = widget_for(button);
        int action_runs = 0;
        toolkit_state().button_actions.insert(
            widget_key(gtk_button), std::make_shared<const std::function<void()>>([&] { ++action_runs; }));
        g_signal_emit_by_name(gtk_button, "clicked");
        EXPECT_EQ(action_runs, 1);
        EXPECT_EQ(count.get(), 0); // the widget's own action replaced the tap

        // Released through the tree: the release broadcast empties every registry.
        g_object_ref(gtk_button);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, button);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        EXPECT_FALSE(toolkit_state().button_actions.contains(widget_key(gtk_button)));
        g_object_unref(gtk_button);

        // Destroyed by GTK on its own, with no release: finalisation forgets it all the same.
        zub::spec::WidgetRegistry<int> registry;
        GtkWidget* loose = gtk_label_new("x");
        zub::core::NativeView view = adopt_widget(loose);
        registry.insert(widget_key(loose), 7);
        toolkit_state().button_actions.insert(widget_key(loose), nullptr);
        view.reset();
        EXPECT_FALSE(registry.contains(widget_key(loose)));
        EXPECT_FALSE(toolkit_state().button_actions.contains(widget_key(loose)));
        zub::reactive::Scope::dispose(scope);
    }

    TEST_F(GtkTreeTest, APanicInATapHandlerIsContainedAndLaterClicksStillWork)
    {
        auto scope = zub::reactive::Scope::new_root();
        build_counter(scope);
        bool explode = true;
        struct Exploding final : zub::core::NodeHandler {
            bool* explode;
            void call(const zub::core::NativeEvent&) override
            {
                if (*explode)
                    zub::panic("tap handler failed");
            }
        };
        auto handler = std::make_shared<Exploding>();
        handler->explode = &explode;
        zub::core::with_tree_call(&zub::core::NativeTree::add_event_handler, button, handler);
        zub::testing::StderrCapture capture;
        g_signal_emit_by_name(widget_for(button), "clicked");
        std::string logged = capture.text();
        capture.restore();
        EXPECT_NE(logged.find("a native event handler panicked and was contained"), std::string::npos)
            << logged;
        EXPECT_NE(logged.find("tap handler failed"), std::string::npos) << logged;
        explode = false;
        g_signal_emit_by_name(widget_for(button), "clicked");
        run_pending();
        EXPECT_EQ(count.get(), 2);
        zub::reactive::Scope::dispose(scope);
    }

    TEST_F(GtkTreeTest, UnknownKindsAndForeignPropsBecomePlaceholders)
    {
        struct Case {
            const char* name;
            std::string_view kind;
            bool foreign_props;
        } cases[] = {
            { "unknown piece kind", "zub.piece.nothing", false },
            { "layout kind is not built in", "zub.layout", false },
            { "kind differing in case", "zub.Label", false },
            { "label with button props", "zub.label", true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NodeId root = *zub::core::current_root();
            NodeId node = c.foreign_props ? append(root, c.kind, zub::spec::ButtonProps { "b" })
                                          : append(root, c.kind, zub::spec::ContainerProps {});
            GtkWidget* widget = widget_for(node);
            ASSERT_TRUE(GTK_IS_LABEL(widget));
            EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(widget))),
                "\u27e8" + std::string(c.kind) + "\u27e9");
        }
    }

}
}
