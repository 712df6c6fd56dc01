#include <zub/gtk/toolkit/signals.hpp>

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace {

// Counts its own deletions, and the activations its handler saw.
struct Counted {
    int* deleted;
    int seen { 0 };
    ~Counted() { ++*deleted; }
};

void activated(GSimpleAction*, GVariant*, gpointer data) { ++static_cast<Counted*>(data)->seen; }

TEST(ConnectOwned, TheHandlerSeesTheDataAndTheConnectionDeletesItOnce)
{
    struct Case {
        const char* name;
        bool disconnect_first; // else the object's finalisation ends the connection
    } cases[] = {
        { "disconnected", true },
        { "finalised", false },
    };
    for (const Case& c : cases) {
        int deleted = 0;
        GSimpleAction* action = g_simple_action_new("go", nullptr);
        auto* data = new Counted { &deleted };
        gulong handler = zub::gtk::connect_owned(action, "activate", G_CALLBACK(activated), data);
        ASSERT_NE(handler, 0u) << c.name;
        g_action_activate(G_ACTION(action), nullptr);
        g_action_activate(G_ACTION(action), nullptr);
        EXPECT_EQ(data->seen, 2) << c.name;
        EXPECT_EQ(deleted, 0) << c.name;
        if (c.disconnect_first) {
            g_signal_handler_disconnect(action, handler);
            EXPECT_EQ(deleted, 1) << c.name;
        }
        g_object_unref(action);
        EXPECT_EQ(deleted, 1) << c.name;
    }
}

TEST(ConnectOwned, FlagsReachTheConnection)
{
    // Swapped: the data comes first and the action last.
    int deleted = 0;
    GSimpleAction* action = g_simple_action_new("go", nullptr);
    auto* data = new Counted { &deleted };
    zub::gtk::connect_owned(action, "activate", G_CALLBACK(+[](gpointer first, GVariant*, gpointer last) {
        ++static_cast<Counted*>(first)->seen;
        EXPECT_TRUE(G_IS_SIMPLE_ACTION(last));
    }),
        data, G_CONNECT_SWAPPED);
    g_action_activate(G_ACTION(action), nullptr);
    EXPECT_EQ(data->seen, 1);
    g_object_unref(action);
    EXPECT_EQ(deleted, 1);
}

}
