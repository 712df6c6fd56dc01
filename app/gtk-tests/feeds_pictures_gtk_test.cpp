// The feeds page's pictures tab on GTK: the tab's drop-down picks between a timeline and the
// pictures list, which shows the sample pictures' titles and credits in a GtkListView and starts
// afresh, with nothing selected, every time the user comes back to it.
#include "app_page_fixture.hpp"

#include <adwaita.h>

#include <string>
#include <vector>

#include <vitrello/app_config.hpp>
#include <vitrello/page_closures.hpp>
#include <vitrello/pages/feeds.hpp>
#include <zub/gtk/lists/list_view.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/conditional.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/picker.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello::test {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using zub::localization::LocalizedString;
    using zub::reactive::Scope;
    using zub::reactive::Signal;

    class FeedsPicturesGtk : public AppPageGtk {
    protected:
        // The widget GTK knows by the name, under the window.
        GtkWidget* named(const char* name)
        {
            for (GtkWidget* w : widgets_of_type(window, GTK_TYPE_WIDGET))
                if (std::string(gtk_widget_get_name(w)) == name)
                    return w;
            return nullptr;
        }
        bool shows(GtkWidget* under, const std::string& text)
        {
            for (const std::string& shown : label_texts(under))
                if (shown == text)
                    return true;
            return false;
        }
    };

    TEST_F(FeedsPicturesGtk, TheDropDownSwitchesToAFreshPicturesListEachTime)
    {
        int lists_made = 0;
        zub::reactive::with_scope(page, [&] {
            Signal<uint8_t> selection = Signal<uint8_t>::create(0);
            std::vector<pieces::PickerOption<uint8_t>> options {
                { 0, pieces::localized(LocalizedString("feeds_tab_timeline")) },
                { 1, pieces::localized(LocalizedString("feeds_tab_pictures")) },
            };
            auto tabs = pieces::show_if([selection] { return selection.get() == 0; },
                [] {
                    return pieces::boxed(pieces::Label("timeline rows"));
                }).otherwise([&lists_made] {
                ++lists_made;
                return pages::feeds::pictures_content();
            });
            column = pieces::build_piece(
                pieces::boxed(pieces::column(
                    pieces::Picker<uint8_t>(std::move(options), selection).style(pieces::PickerStyle::Menu),
                    std::move(tabs))
                                  .spacing(8.0)),
                root());
        });
        settle();
        std::vector<GtkWidget*> menus = widgets_of_type(window, GTK_TYPE_DROP_DOWN);
        ASSERT_EQ(menus.size(), 1u);
        GtkDropDown* menu = GTK_DROP_DOWN(menus[0]);
        EXPECT_TRUE(shows(window, "timeline rows"));
        EXPECT_EQ(named("feeds_pictures"), nullptr);
        EXPECT_EQ(lists_made, 0);

        gtk_drop_down_set_selected(menu, 1);
        settle();
        EXPECT_EQ(lists_made, 1);
        GtkWidget* first = named("feeds_pictures");
        ASSERT_NE(first, nullptr) << "the list's widget carries its element id";
        EXPECT_FALSE(shows(window, "timeline rows"));
        std::shared_ptr<zub::gtk::ListRecord> record = zub::gtk::list_record(first);
        ASSERT_TRUE(record);
        EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(record->model)), pages::feeds::PICTURE_COUNT);
        ASSERT_TRUE(run_until([&] { return shows(first, "The Sun"); })) << "the first row's title";
        EXPECT_TRUE(shows(first, "Solar Dynamics Observatory")) << "and its credit";
        ASSERT_NE(record->selection, nullptr);
        EXPECT_EQ(gtk_single_selection_get_selected(record->selection), GTK_INVALID_LIST_POSITION);
        gtk_selection_model_select_item(GTK_SELECTION_MODEL(record->selection), 2, TRUE);
        settle();
        EXPECT_EQ(gtk_single_selection_get_selected(record->selection), 2u) << "the user's choice stays";

        gtk_drop_down_set_selected(menu, 0);
        settle();
        EXPECT_TRUE(shows(window, "timeline rows"));
        EXPECT_EQ(named("feeds_pictures"), nullptr) << "the list went with its scope";

        gtk_drop_down_set_selected(menu, 1);
        settle();
        EXPECT_EQ(lists_made, 2);
        GtkWidget* second = named("feeds_pictures");
        ASSERT_NE(second, nullptr);
        std::shared_ptr<zub::gtk::ListRecord> again = zub::gtk::list_record(second);
        ASSERT_TRUE(again);
        ASSERT_TRUE(run_until([&] { return shows(second, "The Sun"); }));
        ASSERT_NE(again->selection, nullptr);
        EXPECT_EQ(gtk_single_selection_get_selected(again->selection), GTK_INVALID_LIST_POSITION)
            << "a new list, not the first one's choice";
    }

}
}
