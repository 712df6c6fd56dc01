#pragma once

// A GTK window for the application's pages: libadwaita started, the application's catalogs
// installed with English current, and a page scope that goes when the test ends.

#include "gtk_tree_fixture.hpp"

#include <adwaita.h>

#include <string>
#include <vector>

#include <vitrello/app_config.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello::test {

class AppPageGtk : public zub::gtk::test::GtkTreeFixture {
protected:
    static void SetUpTestSuite()
    {
        GtkTreeFixture::SetUpTestSuite();
        adw_init();
        zub::localization::install_localization("en", app_catalog());
    }
    void SetUp() override
    {
        GtkTreeFixture::SetUp();
        zub::localization::set_locale("en");
    }
    void TearDown() override
    {
        zub::reactive::Scope::dispose(page);
        zub::localization::set_locale("en");
        GtkTreeFixture::TearDown();
    }
    // Runs the effects, lays the tree out at 400 × 300 and lets GTK catch up.
    void settle()
    {
        zub::reactive::drain_effects();
        zub::core::with_tree([&](zub::core::NativeTree& tree) {
            tree.set_viewport_size(400, 300);
            tree.flush_layout();
        });
        zub::gtk::test::run_pending();
    }
    // The texts of the labels under the widget, in widget order.
    std::vector<std::string> label_texts(GtkWidget* under)
    {
        std::vector<std::string> out;
        for (GtkWidget* label : zub::gtk::test::widgets_of_type(under, GTK_TYPE_LABEL))
            out.emplace_back(gtk_label_get_text(GTK_LABEL(label)));
        return out;
    }

    zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
};

}
