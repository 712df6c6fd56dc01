#pragma once

// The tree fixture inside a registered application that is the process's default one, so that the
// windows the core opens belong to an application as they do in a running program.

#include <adwaita.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "gtk_tree_fixture.hpp"

namespace zub::gtk::test {

class ApplicationFixture : public GtkTreeFixture {
protected:
    void SetUp() override
    {
        GtkTreeFixture::SetUp();
        adw_init();
        // An id of its own for every test: the suite's name, the process and a running count.
        std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        for (char& c : suite)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        static int round = 0;
        std::string id = "org.zub." + suite + ".p" + std::to_string(getpid()) + "r" + std::to_string(++round);
        application = adw_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
        ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
        g_application_set_default(G_APPLICATION(application));
    }
    void TearDown() override
    {
        g_application_set_default(nullptr);
        while (GList* windows = gtk_application_get_windows(GTK_APPLICATION(application)))
            gtk_window_destroy(GTK_WINDOW(windows->data));
        g_object_unref(application);
        GtkTreeFixture::TearDown();
    }

    AdwApplication* application { nullptr };
};

}
