// Share requests of the piece library on the desktop, which has no share sheet: a page's share
// button asks, learns at once that nothing was shown and shows its own fallback.

#include "gtk_tree_fixture.hpp"

#include <string>
#include <vector>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/share.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/handlers.hpp>
#include <zub/pieces/leaf_bindings.hpp>
#include <zub/pieces/share.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    std::vector<GtkWidget*> toplevels()
    {
        std::vector<GtkWidget*> out;
        GListModel* windows = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
            auto* w = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
            if (gtk_widget_get_visible(w))
                out.push_back(w);
            g_object_unref(w);
        }
        return out;
    }

    using ShareSheetTest = GtkTreeFixture;

    TEST_F(ShareSheetTest, TheDesktopShowsNoSheetSoThePagesFallbackShowsAtOnce)
    {
        EXPECT_EQ(zub::core::share_support(), 2u) << "no share sheet on this desktop";
        EXPECT_EQ(zub::core::with_tree([](zub::core::NativeTree& tree) {
            return tree.native_support(zub::core::Cap::ShareActions);
        }),
            zub::core::Support::Unsupported);

        auto scope = zub::reactive::Scope::new_root();
        auto status = zub::reactive::Signal<std::string>::create_in("", scope);
        std::vector<bool> answers;
        std::vector<std::string> picked;
        zub::reactive::with_scope(scope, [&] {
            column = append(root(), "zub.container", zub::spec::ContainerProps {},
                std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 8.0 }));
            label = append(column, "zub.label", zub::spec::LabelProps { "" });
            zub::pieces::bind_label_text(label, zub::pieces::TextSource::from_signal(status), "");
            button = append(column, "zub.button", zub::spec::ButtonProps { "Share" });
            zub::core::with_tree_call(
                &zub::core::NativeTree::set_element_id, button, std::string("share-open"));
            zub::pieces::install_button_activation(button,
                std::make_shared<const std::function<void()>>([&, status] {
                    bool shown = zub::pieces::ShareRequest("https://example.org/zub", "Zub")
                                     .action("Remember link", [&] { picked.push_back("remember"); })
                                     .action("Clear", [&] { picked.push_back("clear"); })
                                     .anchor("share-open")
                                     .present();
                    answers.push_back(shown);
                    if (!shown)
                        status.set("The share chooser could not be opened.");
                }),
                zub::pieces::ValueSource<bool>::fixed(true));
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        });
        run_pending();
        std::vector<GtkWidget*> windows_before = toplevels();
        GtkWidget* gtk_label = widget_for(label);
        GtkWidget* gtk_button = widget_for(button);
        ASSERT_TRUE(GTK_IS_LABEL(gtk_label));
        ASSERT_TRUE(GTK_IS_BUTTON(gtk_button));

        g_signal_emit_by_name(gtk_button, "clicked");
        EXPECT_EQ(answers, std::vector<bool> { false });
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_label)), "The share chooser could not be opened.")
            << "the fallback shows in the same turn as the click";
        run_pending();
        EXPECT_EQ(toplevels(), windows_before) << "no sheet or dialog of any kind was shown";

        // The actions are registered all the same, until the next request replaces them.
        std::vector<uint64_t> ids = zub::core::share_action_ids();
        ASSERT_EQ(ids.size(), 2u);
        zub::core::dispatch_menu_action(ids[0]);
        EXPECT_EQ(picked, std::vector<std::string> { "remember" });
        g_signal_emit_by_name(gtk_button, "clicked");
        EXPECT_EQ(answers, (std::vector<bool> { false, false }));
        EXPECT_FALSE(zub::core::menu_action(ids[0]).has_value());

        zub::reactive::Scope::dispose(scope);
        run_pending();
    }

}
}
