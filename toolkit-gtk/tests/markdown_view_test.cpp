// X11's headers, which another test of the same unity batch may have included, define None as a
// macro; the markdown records have an enumerator of that name.
#ifdef None
#undef None
#endif

#include <string>
#include <vector>

#include <zub/core/navigation/navigation.hpp>
#include <zub/pieces/markdown.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

#include "gtk_tree_fixture.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    class MarkdownViewGtk : public GtkTreeFixture {
    protected:
        void TearDown() override
        {
            Scope::dispose(page);
            zub::core::reset_navigation();
            GtkTreeFixture::TearDown();
        }
        void show(pieces::Markdown view)
        {
            column = pieces::build_in_scope(page, pieces::boxed(std::move(view)), root());
            settle();
        }
        pieces::Markdown streaming()
        {
            return pieces::Markdown(pieces::TextSource::dynamic([text = text] { return text.get(); }));
        }
        void settle()
        {
            zub::reactive::drain_effects();
            run_pending();
        }
        std::vector<GtkWidget*> labels() { return widgets_of_type(widget_for(column), GTK_TYPE_LABEL); }
        std::vector<std::string> texts()
        {
            std::vector<std::string> out;
            for (GtkWidget* label : labels())
                out.emplace_back(gtk_label_get_text(GTK_LABEL(label)));
            return out;
        }

        ScopeKey page = Scope::new_child();
        Signal<std::string> text = Signal<std::string>::create_in(std::string(), Scope::new_root());
        NodeId column;
    };

    // A reply streamed word by word into a view that started empty: the first text shows, the
    // labels of the earlier blocks stay the same widgets, and the last label shows every word.
    TEST_F(MarkdownViewGtk, AStreamedReplyKeepsTheEarlierBlocksWidgets)
    {
        show(streaming());
        EXPECT_TRUE(labels().empty());

        std::string document = "# Reply\n\n";
        for (int i = 0; i < 150; ++i)
            document += "Block " + std::to_string(i) + " of the reply, with *emphasis*.\n\n";
        document += "The last";
        text.set(document);
        settle();
        const std::vector<GtkWidget*> before = labels();
        ASSERT_EQ(before.size(), 152u);
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(before[0])), "Reply");
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(before[1])), "Block 0 of the reply, with emphasis.");
        // A widget that GTK destroys clears its pointer here.
        std::vector<GtkWidget*> watched = before;
        for (GtkWidget*& widget : watched)
            g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));

        std::string expected = "The last";
        for (const char* word : { "words", "arrive", "one", "**at**", "a", "time." }) {
            text.update([&](std::string& now) { now += std::string(" ") + word; });
            settle();
            expected += std::string(" ") + (std::string(word) == "**at**" ? "at" : word);
            ASSERT_EQ(labels(), before) << word;
            EXPECT_EQ(gtk_label_get_text(GTK_LABEL(before.back())), expected) << word;
        }
        EXPECT_EQ(watched, before) << "no label was destroyed";
        for (GtkWidget*& widget : watched)
            if (widget)
                g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
    }

    TEST_F(MarkdownViewGtk, CodeBlocksStandOnACardAndShowTheirCodeAsTyped)
    {
        text.set("Intro\n\n```sh\necho *not emphasis*\n```");
        show(streaming());
        EXPECT_EQ(texts(), (std::vector<std::string> { "Intro", "sh", "echo *not emphasis*" }));
        GtkWidget* code = labels().back();
        bool on_card = false;
        for (GtkWidget* up = code; up && up != widget_for(column); up = gtk_widget_get_parent(up))
            on_card = on_card || gtk_widget_has_css_class(up, "card");
        EXPECT_TRUE(on_card);
        EXPECT_TRUE(gtk_widget_has_css_class(labels()[1], "dim-label")) << "the language is dimmed";
        EXPECT_TRUE(gtk_label_get_selectable(GTK_LABEL(code)));
    }

    // Links in a label go to the view's handler when it has one; otherwise routes navigate and
    // only the allowed schemes may leave the application.
    TEST_F(MarkdownViewGtk, LinksActivatedInTheLabelFollowTheHandlerOrTheRule)
    {
        std::vector<std::string> routes;
        zub::core::NavStackEntry entry;
        auto take = [&](std::string_view segment) {
            routes.emplace_back(segment);
            return true;
        };
        entry.show = take;
        entry.push = take;
        entry.back = [] { return false; };
        entry.current = [] { return std::string(); };
        entry.path = [] { return std::vector<std::string> {}; };
        entry.activation = [] { return uint64_t(1); };
        entry.is_active = [] { return true; };
        zub::core::register_route_handler(std::move(entry));

        text.set("See [the settings](#settings) or [this](javascript:alert(1))");
        show(streaming());
        GtkWidget* label = labels().at(0);
        EXPECT_NE(
            std::string(gtk_label_get_label(GTK_LABEL(label))).find("href=\"#settings\""), std::string::npos)
            << gtk_label_get_label(GTK_LABEL(label));
        gboolean handled = FALSE;
        g_signal_emit_by_name(label, "activate-link", "javascript:alert(1)", &handled);
        g_signal_emit_by_name(label, "activate-link", "#settings", &handled);
        run_pending();
        EXPECT_TRUE(handled);
        EXPECT_EQ(routes, std::vector<std::string> { "settings" }) << "the script link was refused";

        std::vector<std::string> taken;
        Scope::dispose(page);
        page = Scope::new_child();
        show(streaming().on_link([&](const std::string& target) { taken.push_back(target); }));
        g_signal_emit_by_name(labels().back(), "activate-link", "#settings", &handled);
        run_pending();
        EXPECT_EQ(taken, std::vector<std::string> { "#settings" });
        EXPECT_EQ(routes, std::vector<std::string> { "settings" }) << "the handler took it";
    }

}
}
