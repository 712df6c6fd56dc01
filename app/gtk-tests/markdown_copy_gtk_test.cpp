#include "gtk_tree_fixture.hpp"

#include <optional>
#include <string>
#include <vector>

#include <vitrello/app_config.hpp>
#include <vitrello/messages.hpp>
#include <vitrello/pages/markdown_copy.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/markdown.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/testing/private_display.hpp>
#include <zub/testing/support.hpp>

namespace vitrello::test {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using zub::reactive::Scope;
    using zub::reactive::Signal;
    using zub::testing::ScopedEnv;

    // The clipboard's text as GDK reads it from the display, or none when it gives none.
    std::optional<std::string> clipboard_text(GdkDisplay* display)
    {
        struct Read {
            bool done { false };
            std::optional<std::string> text;
        } read;
        gdk_clipboard_read_text_async(
            gdk_display_get_clipboard(display), nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* read = static_cast<Read*>(data);
                char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
                if (text)
                    read->text = text;
                g_free(text);
                read->done = true;
            },
            &read);
        run_until([&] { return read.done; });
        return read.text;
    }

    class CopyButtonGtk : public GtkTreeFixture {
    protected:
        static void SetUpTestSuite()
        {
            GtkTreeFixture::SetUpTestSuite();
            zub::localization::install_localization("en", app_catalog());
        }
        void TearDown() override
        {
            Scope::dispose(page);
            GtkTreeFixture::TearDown();
        }
        void settle()
        {
            zub::reactive::drain_effects();
            run_pending();
        }
        std::vector<GtkWidget*> widgets(GType type) { return widgets_of_type(widget_for(column), type); }

        zub::reactive::ScopeKey page = Scope::new_child();
        NodeId column;
    };

    // The code block's copy button, pressed through GTK, puts the block's code on the clipboard of
    // a display of the test's own (read back through GDK) and the page shows the copied state.
    TEST_F(CopyButtonGtk, TheCodeBlocksButtonCopiesItsCodeAndThePageShowsIt)
    {
        zub::testing::PrivateDisplay server;
        if (server.name().empty())
            GTEST_SKIP() << "no Xvfb for a private clipboard";
        GdkDisplay* clipboard_display = gdk_display_open(server.name().c_str());
        ASSERT_NE(clipboard_display, nullptr);

        Signal<bool> copied = Signal<bool>::create_in(false, page);
        Signal<std::string> text
            = Signal<std::string>::create_in("Run:\n\n```sh\nmake test JOBS=3\n```\n\nThen wait.", page);
        pages::text::MarkdownCopyButton make(copied);
        zub::reactive::with_scope(page, [&] {
            column = pieces::build_piece(
                pieces::boxed(pieces::column(pieces::Markdown(pieces::TextSource::dynamic([text] {
                    return text.get();
                })).code_accessory([make](const pieces::CodeBlockHandle& code) {
                    return pages::text::copy_code_accessory(make, code);
                }),
                    pieces::Label(pieces::TextSource::dynamic([copied] {
                        return copied.get() ? msg::text_md_copied().resolve() : std::string();
                    })))),
                root());
        });
        settle();
        std::vector<GtkWidget*> buttons = widgets(GTK_TYPE_BUTTON);
        ASSERT_EQ(buttons.size(), 1u);
        GtkWidget* status = widgets(GTK_TYPE_LABEL).back();
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(status)), "");

        ScopedEnv display("DISPLAY", server.name());
        ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
        struct Step {
            const char* name;
            std::string text; // none: keep the document
            std::string expected;
        };
        const Step steps[] = {
            { "the block's code", "", "make test JOBS=3" },
            { "after the block changed", "Run:\n\n```sh\nmake bench\n```\n\nThen wait.", "make bench" },
        };
        for (const Step& step : steps) {
            if (!step.text.empty()) {
                copied.set(false);
                text.set(step.text);
                settle();
                ASSERT_EQ(widgets(GTK_TYPE_BUTTON), buttons) << step.name << ": the block kept its row";
            }
            gtk_widget_activate(buttons[0]);
            ASSERT_TRUE(run_until([&] { return copied.get_untracked(); })) << step.name;
            // The copying tool's server process may take a moment to own the selection.
            std::optional<std::string> pasted;
            EXPECT_TRUE(run_until([&] {
                pasted = clipboard_text(clipboard_display);
                return pasted == step.expected;
            })) << step.name
                << ": " << pasted.value_or("(nothing)");
            settle();
            EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(status)), "Copied") << step.name;
        }
        gdk_display_close(clipboard_display);
    }

}
}
