// Values a native control changes reach the preferences file through their write-back bindings:
// the file is read back with the store's own reader and as text.

#include "gtk_tree_fixture.hpp"

#include <fstream>
#include <sstream>
#include <string>

#include <zub/pieces/containers.hpp>
#include <zub/pieces/inputs.hpp>
#include <zub/preferences/bind.hpp>
#include <zub/preferences/file.hpp>
#include <zub/preferences/preference.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/testing/support.hpp>

namespace vitrello::test {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using zub::preferences::PreferenceFile;
    using zub::reactive::Scope;
    using zub::reactive::Signal;
    using zub::testing::ScopedEnv;
    using zub::testing::TempDir;

    const zub::preferences::Preference<std::string> NOTE { "vitrello.prefs.note",
        [] { return std::string(); } };

    class PreferenceWriteBackGtk : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            page = Scope::new_child();
        }
        void TearDown() override
        {
            Scope::dispose(page);
            GtkTreeFixture::TearDown();
        }
        void settle()
        {
            zub::reactive::drain_effects();
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            run_pending();
            zub::reactive::drain_effects();
        }
        std::string file_text()
        {
            std::ifstream in(dir.path() / "test.writeback.store", std::ios::binary);
            std::ostringstream out;
            out << in.rdbuf();
            return out.str();
        }

        TempDir dir;
        ScopedEnv prefs_dir { "ZUB_PREFS_DIR", dir.path().string() };
        ScopedEnv app_id { "ZUB_APP_ID", "test.writeback" };
        zub::reactive::ScopeKey page;
    };

    TEST_F(PreferenceWriteBackGtk, ASwitchTurnedThroughGtkStoresExactlyTrueOrFalse)
    {
        auto tracking = Signal<bool>::create(false);
        zub::reactive::with_scope(page, [&] {
            zub::preferences::persist_bool("vitrello.prefs.tracking", tracking);
            pieces::build_piece(pieces::boxed(pieces::column(pieces::Toggle(tracking))), root());
        });
        settle();
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "test.writeback.store"))
            << "the first run writes nothing";
        std::vector<GtkWidget*> switches = widgets_of_type(content, GTK_TYPE_SWITCH);
        ASSERT_EQ(switches.size(), 1u);

        ASSERT_TRUE(gtk_widget_activate(switches[0]));
        EXPECT_TRUE(run_until([&] {
            settle();
            return tracking.get_untracked();
        })) << "the user's change reaches the signal";
        EXPECT_EQ(PreferenceFile::get("vitrello.prefs.tracking"), "true");
        EXPECT_EQ(file_text(), "vitrello.prefs.tracking=true\n");

        ASSERT_TRUE(gtk_widget_activate(switches[0]));
        EXPECT_TRUE(run_until([&] {
            settle();
            return !tracking.get_untracked();
        }));
        EXPECT_EQ(file_text(), "vitrello.prefs.tracking=false\n");
    }

    TEST_F(PreferenceWriteBackGtk, TextTypedIntoAFieldIsStoredAndTheDefaultRemovesTheKey)
    {
        zub::reactive::with_scope(page, [&] {
            pieces::build_piece(pieces::boxed(pieces::column(pieces::text_field(NOTE.signal()))), root());
        });
        settle();
        std::vector<GtkWidget*> entries = widgets_of_type(content, GTK_TYPE_ENTRY);
        ASSERT_EQ(entries.size(), 1u);
        int position = -1;
        gtk_editable_insert_text(GTK_EDITABLE(entries[0]), "milk", -1, &position);
        settle();
        EXPECT_EQ(PreferenceFile::get("vitrello.prefs.note"), "milk");
        gtk_editable_delete_text(GTK_EDITABLE(entries[0]), 0, -1);
        settle();
        EXPECT_EQ(PreferenceFile::get("vitrello.prefs.note"), std::nullopt)
            << "the empty default removes the key";
        EXPECT_EQ(file_text(), "");
    }

}
}
