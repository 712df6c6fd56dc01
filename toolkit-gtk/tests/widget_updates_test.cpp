#include "gtk_tree_fixture.hpp"

#include <zub/pieces/handlers.hpp>
#include <zub/pieces/leaf_bindings.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    class GtkUpdateTest : public GtkTreeFixture {
    protected:
        // column { label(text: count), button("Add one") } built under `scope`.
        void build_counter(zub::reactive::ScopeKey scope)
        {
            zub::reactive::with_scope(scope, [&] {
                NodeId root = *zub::core::current_root();
                column = append(root, "zub.container", zub::spec::ContainerProps {},
                    std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 8.0 }));
                label = append(column, "zub.label", zub::spec::LabelProps { "0" });
                auto counter = count;
                zub::pieces::bind_label_text(label,
                    zub::pieces::TextSource::dynamic([counter] { return std::to_string(counter.get()); }),
                    "0");
                button = append(column, "zub.button", zub::spec::ButtonProps { "Add one" });
                zub::pieces::install_button_activation(button,
                    std::make_shared<const std::function<void()>>(
                        [counter] { counter.update([](int& n) { ++n; }); }),
                    zub::pieces::ValueSource<bool>::fixed(true));
                zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            });
        }
    };

    TEST_F(GtkUpdateTest, AClickOnTheButtonUpdatesTheLabelThroughOneChange)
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

        int label_changes = 0;
        g_signal_connect(gtk_label, "notify::label", G_CALLBACK(count_notify), &label_changes);
        g_signal_emit_by_name(gtk_button, "clicked");
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_label)), "1");
        EXPECT_EQ(label_changes, 1);
        g_signal_emit_by_name(gtk_button, "clicked");
        run_pending();
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_label)), "2");
        EXPECT_EQ(label_changes, 2);
        EXPECT_EQ(count.get(), 2);

        zub::reactive::Scope::dispose(scope);
        g_signal_emit_by_name(gtk_button, "clicked");
        run_pending();
        EXPECT_EQ(count.get(), 2);
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_label)), "2");
        EXPECT_EQ(label_changes, 2);
    }

    TEST_F(GtkUpdateTest, ACoreSideChangeReachesTheWidgetWithoutAnEventComingBack)
    {
        auto scope = zub::reactive::Scope::new_root();
        build_counter(scope);
        std::vector<uint64_t> delivered;
        struct Recording final : CoreEventSink {
            std::vector<uint64_t>* log;
            void deliver(uint64_t key, zub::core::NativeEvent event) override
            {
                log->push_back(key);
                zub::core::post_event(key, std::move(event));
            }
        };
        auto sink = std::make_shared<Recording>();
        sink->log = &delivered;
        install_event_sink(sink);

        count.set(41);
        run_pending();
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget_for(label))), "41");

        zub::core::with_tree_update_node(button, zub::spec::ButtonUpdate::with_title("Add another"));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(widget_for(button))), "Add another");
        zub::core::with_tree_update_node(button, zub::spec::ButtonUpdate::enabled(false));
        EXPECT_FALSE(gtk_widget_get_sensitive(widget_for(button)));
        zub::core::with_tree_update_node(button, zub::spec::ButtonUpdate::checked(true));
        EXPECT_TRUE(gtk_widget_get_state_flags(widget_for(button)) & GTK_STATE_FLAG_CHECKED);
        run_pending();
        EXPECT_TRUE(delivered.empty());
        zub::reactive::Scope::dispose(scope);
    }

    TEST_F(GtkUpdateTest, AChangeOfAnotherTypeLeavesTheWidgetAlone)
    {
        auto scope = zub::reactive::Scope::new_root();
        build_counter(scope);
        zub::core::with_tree_update_node(label, zub::spec::ButtonUpdate::with_title("wrong"));
        zub::core::with_tree_update_node(button, zub::spec::LabelUpdate::text("wrong"));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget_for(label))), "0");
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(widget_for(button))), "Add one");
        zub::reactive::Scope::dispose(scope);
    }

}
}
