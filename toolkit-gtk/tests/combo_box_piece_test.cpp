#include <zub/pieces/combo_box.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/signal.hpp>

#include "gtk_tree_fixture.hpp"

namespace zub::gtk::combo_box_piece {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using zub::reactive::Scope;
    using zub::reactive::Signal;
    using Items = std::vector<std::string>;

    // The combo box piece on GTK's combo box with an entry: the signals the application holds
    // against what the widget shows, the widget driven as a user drives it.
    class ComboBoxPiece : public GtkTreeFixture {
    protected:
        void TearDown() override
        {
            Scope::dispose(page);
            GtkTreeFixture::TearDown();
        }
        GtkWidget* build(pieces::ComboBox combo)
        {
            NodeId node = zub::reactive::with_scope(
                page, [&] { return pieces::build_piece(pieces::boxed(std::move(combo)), root()); });
            settle();
            return widget_for(node);
        }
        void settle()
        {
            zub::reactive::drain_effects();
            run_pending();
        }
        static GtkEditable* entry_of(GtkWidget* combo)
        {
            return GTK_EDITABLE(gtk_combo_box_get_child(GTK_COMBO_BOX(combo)));
        }
        static Items items_of(GtkWidget* combo)
        {
            Items out;
            GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
            GtkTreeIter iter;
            for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
                 ok = gtk_tree_model_iter_next(model, &iter)) {
                char* text = nullptr;
                gtk_tree_model_get(model, &iter, 0, &text, -1);
                out.push_back(text ? text : "");
                g_free(text);
            }
            return out;
        }
        static void count_changes(GtkEditable*, gpointer data) { ++*static_cast<int*>(data); }

        zub::reactive::ScopeKey page = Scope::new_root();
        Signal<Items> items = Signal<Items>::create_in(Items { "vanilla", "mocha", "pistachio" }, page);
        Signal<std::string> text = Signal<std::string>::create_in("mocha", page);
    };

    TEST_F(ComboBoxPiece, TheWidgetShowsTheSignalsAndTheUsersTypingAndPicksReachTheText)
    {
        GtkWidget* combo = build(pieces::ComboBox(items, text).placeholder(pieces::TextSource("Flavour")));
        ASSERT_TRUE(GTK_IS_COMBO_BOX_TEXT(combo));
        GtkEditable* entry = entry_of(combo);
        EXPECT_EQ(items_of(combo), (Items { "vanilla", "mocha", "pistachio" }));
        EXPECT_STREQ(gtk_editable_get_text(entry), "mocha");
        EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(entry)), "Flavour");

        int changes = 0;
        g_signal_connect(entry, "changed", G_CALLBACK(count_changes), &changes);

        // Typing: each keystroke's text reaches the signal; the entry is not written back, so the
        // caret stays where the user typed.
        gtk_editable_set_position(entry, 1);
        int at = 1;
        gtk_editable_insert_text(entry, "X", -1, &at);
        gtk_editable_set_position(entry, at);
        settle();
        EXPECT_EQ(text.get_untracked(), "mXocha");
        EXPECT_EQ(changes, 1) << "the entry was written once, by the user";
        EXPECT_EQ(gtk_editable_get_position(entry), 2);

        // Picking the third suggestion.
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 2);
        settle();
        EXPECT_EQ(text.get_untracked(), "pistachio");
        EXPECT_STREQ(gtk_editable_get_text(entry), "pistachio");

        // The application's text goes to the entry.
        text.set("lemon");
        settle();
        EXPECT_STREQ(gtk_editable_get_text(entry), "lemon");
        EXPECT_EQ(text.get_untracked(), "lemon")
            << "the entry's change under the core's write is not reported";
    }

    TEST_F(ComboBoxPiece, NewItemsReplaceTheListAndKeepTheTypedText)
    {
        GtkWidget* combo = build(pieces::ComboBox(items, text));
        GtkEditable* entry = entry_of(combo);
        gtk_editable_set_text(entry, "caramel");
        settle();
        ASSERT_EQ(text.get_untracked(), "caramel");
        items.set(Items { "vanilla", "mocha", "pistachio", "caramel" });
        settle();
        EXPECT_EQ(items_of(combo), (Items { "vanilla", "mocha", "pistachio", "caramel" }));
        EXPECT_STREQ(gtk_editable_get_text(entry), "caramel");
        EXPECT_EQ(text.get_untracked(), "caramel");
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 0);
        settle();
        EXPECT_EQ(text.get_untracked(), "vanilla");
    }

}
}
