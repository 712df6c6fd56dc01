#include <cmath>
#include <map>

#include <cairo.h>

#include <zub/core/environment/ambient.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/tree/container_props.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/gtk/containers/containers.hpp>
#include <zub/gtk/drawing/widget_surface.hpp>
#include <zub/gtk/windows/window_escape.hpp>
#include <zub/pieces/cover.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/signal.hpp>

#include "containers/piece_covers.hpp"
#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"
#include "pixels.hpp"
#include "windows/content_size.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using zub::core::EventKind;
    using zub::core::NativeEvent;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using Key = std::optional<std::string>;

    // Keeps every event the backend emits and hands it on to the core, so the pieces see them.
    struct ForwardingLog final : CoreEventSink {
        std::shared_ptr<CoreEventSink> core = core_event_sink();
        EventLog seen;
        void deliver(uint64_t key, NativeEvent event) override
        {
            seen.deliver(key, event);
            core->deliver(key, std::move(event));
        }
        std::vector<std::pair<uint64_t, NativeEvent>> of_kind(EventKind kind) const
        {
            return seen.of_kind(kind);
        }
        void clear() { seen.events.clear(); }
    };

    // The window is built as the application's is: the tree's root container fills a box, so
    // the root's parent is the content area a cover spreads over.
    class PieceCovers : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            zub::log::set_max_level(zub::log::Level::Warn);
            window = gtk_window_new();
            gtk_window_set_default_size(GTK_WINDOW(window), 420, 301);
            area = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            content = new_fixed_container();
            gtk_widget_set_hexpand(content, TRUE);
            gtk_widget_set_vexpand(content, TRUE);
            gtk_box_append(GTK_BOX(area), content);
            gtk_window_set_child(GTK_WINDOW(window), area);
            zub::core::install_tree(make_gtk_tree(content, 420, 301));
            install_event_sink(log);
            gtk_window_present(GTK_WINDOW(window));
            ASSERT_TRUE(run_until([&] { return gtk_widget_get_height(area) > 1; }));
            run_pending();
        }
        void TearDown() override
        {
            Scope::dispose(page);
            GtkTreeFixture::TearDown();
        }

        // A container somewhere in the page, which the cover is built in.
        NodeId holder()
        {
            return append(root(), "zub.container", zub::spec::ContainerProps {},
                std::make_shared<zub::core::PlainContainerLayout>());
        }

        NodeId build(pieces::Cover cover, NodeId parent)
        {
            return zub::reactive::with_scope(
                page, [&] { return pieces::build_piece(pieces::boxed(std::move(cover)), parent); });
        }

        // Content that counts its disposals and remembers the label it builds.
        std::function<pieces::BoxedPiece()> content_builder()
        {
            return [this] {
                return pieces::make_piece([this](NodeId parent) {
                    Scope::on_cleanup(zub::reactive::current_scope(), [this] { ++disposed; });
                    covered = pieces::build_piece(pieces::boxed(pieces::label("Covered")), parent);
                    return covered;
                });
            };
        }

        void set(Key key)
        {
            presented.set(std::move(key));
            zub::reactive::drain_effects();
            run_pending();
        }

        std::pair<int, int> size_request(GtkWidget* widget)
        {
            int w = 0, h = 0;
            gtk_widget_get_size_request(widget, &w, &h);
            return { w, h };
        }

        // Where the widget sits in the root container once GTK has allocated it there.
        bool allocated_at(GtkWidget* widget, float y, float height)
        {
            return run_until([&] {
                graphene_rect_t bounds;
                return gtk_widget_compute_bounds(widget, content, &bounds) && bounds.origin.x == 0.0f
                    && bounds.origin.y == y && bounds.size.height == height;
            });
        }

        static bool has_surface_class(GtkWidget* widget)
        {
            bool found = false;
            char** classes = gtk_widget_get_css_classes(widget);
            for (char** at = classes; at && *at; ++at)
                found = found || g_str_has_prefix(*at, "zub-surface-");
            g_strfreev(classes);
            return found;
        }

        // The widget's own pixel at (x, y), as it draws itself (0xAARRGGBB, unpremultiplied).
        static uint32_t pixel(GtkWidget* widget, int x, int y)
        {
            int w = gtk_widget_get_width(widget), h = gtk_widget_get_height(widget);
            GdkPaintable* paintable = gtk_widget_paintable_new(widget);
            GtkSnapshot* snapshot = gtk_snapshot_new();
            gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), w, h);
            GskRenderNode* drawn = gtk_snapshot_free_to_node(snapshot);
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            if (drawn) {
                cairo_t* cr = cairo_create(surface);
                gsk_render_node_draw(drawn, cr);
                cairo_destroy(cr);
                gsk_render_node_unref(drawn);
            }
            uint32_t value = x < w && y < h ? argb_at(surface, x, y) : 0;
            cairo_surface_destroy(surface);
            g_object_unref(paintable);
            return value;
        }

        std::shared_ptr<ForwardingLog> log = std::make_shared<ForwardingLog>();
        GtkWidget* area { nullptr };
        ScopeKey page = Scope::new_root();
        zub::reactive::Signal<Key> presented = zub::reactive::Signal<Key>::create_in(std::nullopt, page);
        NodeId covered {};
        int disposed { 0 };
    };

    TEST(CoverPlacement, AFullCoverTakesTheAreaAndALowerHalfCoverItsBottomHalf)
    {
        struct Case {
            const char* name;
            int height;
            bool lower_half;
            CoverPlacement expected;
        };
        const Case cases[] = {
            { "full, odd height", 601, false, { 0, 601 } },
            { "lower half, odd height: the top takes the extra row", 601, true, { 301, 300 } },
            { "lower half, even height", 600, true, { 300, 300 } },
            { "lower half of one row", 1, true, { 1, 0 } },
            { "an area not yet allocated", 0, true, { 0, 0 } },
            { "a negative height", -5, false, { 0, 0 } },
        };
        for (const Case& c : cases)
            EXPECT_EQ(cover_placement(c.height, c.lower_half), c.expected) << c.name;
    }

    TEST(SurfaceCss, FillsCornersShadowsAndBorders)
    {
        using zub::spec::Color;
        using zub::spec::GradientStop;
        using zub::spec::Paint;
        const std::vector<GradientStop> red_to_blue { { 0.0, Color::rgba(1, 0, 0) },
            { 1.0, Color::rgba(0, 0, 1) } };
        auto with_fill = [](Paint paint) {
            spec::DecorationProps style;
            style.fill = std::move(paint);
            return style;
        };
        spec::DecorationProps corners;
        corners.corner_radius = 8;
        corners.corner_mask = 0b0101;
        spec::DecorationProps shadowed;
        shadowed.shadow = spec::BackgroundShadow { Color::rgba(0, 0, 0, 0.5), -3, 1, 2 };
        shadowed.border = spec::BackgroundBorder { Color::rgba(0, 1, 0), 2 };
        struct Case {
            const char* name;
            spec::DecorationProps style;
            bool inset_border;
            double width, height;
            std::string css;
        };
        const Case cases[] = {
            { "solid colour", with_fill(Paint::solid(Color::rgba(1, 0, 0))), true, 0, 0,
                "background-color: rgba(255, 0, 0, 1);" },
            { "top-to-bottom gradient on a sized box", with_fill(Paint::linear(red_to_blue, 0, 0, 0, 1)),
                true, 100, 50,
                "background-image: linear-gradient(180.0000deg, rgba(255, 0, 0, 1) 0.0000%, rgba(0, 0, 255, "
                "1) "
                "100.0000%);" },
            { "gradient from the centre to the right edge",
                with_fill(Paint::linear(red_to_blue, 0.5, 0.5, 1, 0.5)), true, 200, 100,
                "background-image: linear-gradient(90.0000deg, rgba(255, 0, 0, 1) 50.0000%, rgba(0, 0, 255, "
                "1) "
                "100.0000%);" },
            { "gradient without stops", with_fill(Paint::linear({}, 0, 0, 1, 1)), true, 10, 10,
                "background-image: linear-gradient(rgba(0, 0, 0, 0), rgba(0, 0, 0, 0));" },
            { "gradient whose ends coincide: its last colour",
                with_fill(Paint::linear(red_to_blue, 0.3, 0.3, 0.3, 0.3)), true, 10, 10,
                "background-image: linear-gradient(rgba(0, 0, 255, 1), rgba(0, 0, 255, 1));" },
            { "radial gradient", with_fill(Paint::radial(red_to_blue, 0.5, 0.25, 0.5)), true, 0, 0,
                "background-image: radial-gradient(ellipse 50.0000% 50.0000% at 50.0000% 25.0000%, rgba(255, "
                "0, 0, 1) "
                "0.0000%, rgba(0, 0, 255, 1) 100.0000%);" },
            { "conic gradient without stops", with_fill(Paint::conic({}, 0.5, 0.5, 0)), true, 0, 0,
                "background-image: none;" },
            { "rounded top-left and bottom-right corners", corners, true, 0, 0,
                "border-radius: 8px 0px 8px 0px;" },
            { "shadow (negative blur as 0) and the border as an inset shadow", shadowed, true, 0, 0,
                "box-shadow: 1px 2px 0px rgba(0, 0, 0, 0.5), inset 0 0 0 2px rgba(0, 255, 0, 1);" },
            { "a border the widget paints itself", shadowed, false, 0, 0,
                "box-shadow: 1px 2px 0px rgba(0, 0, 0, 0.5);" },
            { "nothing", spec::DecorationProps {}, true, 0, 0, "" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(surface_css(c.style, c.inset_border, c.width, c.height), c.css) << c.name;
    }

    TEST_F(PieceCovers, ACoverShowsOverTheWindowAtItsSizeAndItsContentIsLaidOutThere)
    {
        NodeId inner = holder();
        NodeId cover = build(pieces::Cover(presented, content_builder()), inner);
        GtkWidget* widget = widget_for(cover);
        ASSERT_TRUE(GTK_IS_FIXED(widget));
        EXPECT_EQ(gtk_widget_get_parent(widget), widget_for(inner)) << "attached where it was built";
        EXPECT_FALSE(gtk_widget_get_visible(widget)) << "hidden until presented";
        EXPECT_EQ(container_registries().cover_nodes.get(widget_key(widget)), cover.key());

        set("first");
        int width = gtk_widget_get_width(area), height = gtk_widget_get_height(area);
        EXPECT_EQ(gtk_widget_get_parent(widget), content) << "moved into the tree's root container";
        EXPECT_TRUE(gtk_widget_get_visible(widget));
        EXPECT_TRUE(gtk_widget_has_css_class(widget, "background"));
        EXPECT_EQ(size_request(widget), std::make_pair(width, height));
        EXPECT_EQ(topmost_cover_node(), std::optional<uint64_t>(cover.key()));
        auto sizes = log->of_kind(EventKind::Resized);
        std::erase_if(sizes, [&](const auto& entry) { return entry.first != cover.key(); });
        ASSERT_EQ(sizes.size(), 1u);
        const auto* reported = sizes[0].second.as<zub::core::payload::Point>();
        ASSERT_NE(reported, nullptr);
        EXPECT_EQ(reported->x, double(width));
        EXPECT_EQ(reported->y, double(height));

        // The piece took the reported size: its content fills the cover.
        GtkWidget* label = widget_for(covered);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(gtk_widget_get_parent(label), widget);
        EXPECT_EQ(size_request(label), std::make_pair(width, height));
        EXPECT_TRUE(allocated_at(widget, 0.0f, float(height)));

        // A new key rebuilds the content and shows the cover again, still once in the root.
        log->clear();
        set("second");
        EXPECT_EQ(disposed, 1);
        EXPECT_EQ(gtk_widget_get_parent(widget), content);
        EXPECT_EQ(log->of_kind(EventKind::Resized).size(), 1u);
        int in_root = 0;
        for (GtkWidget* child = gtk_widget_get_first_child(content); child;
             child = gtk_widget_get_next_sibling(child))
            in_root += child == widget ? 1 : 0;
        EXPECT_EQ(in_root, 1);
        EXPECT_EQ(gtk_widget_get_last_child(content), widget) << "the cover lies over everything else";
    }

    TEST_F(PieceCovers, DismissingHidesAndUnparentsTheCoverAndThePieceDisposesItsContent)
    {
        NodeId cover = build(pieces::Cover(presented, content_builder()), holder());
        GtkWidget* widget = widget_for(cover);
        set("shown");
        ASSERT_TRUE(gtk_widget_get_visible(widget));
        ASSERT_EQ(disposed, 0);
        log->clear();

        set(std::nullopt);
        EXPECT_FALSE(gtk_widget_get_visible(widget));
        EXPECT_EQ(gtk_widget_get_parent(widget), nullptr);
        EXPECT_EQ(topmost_cover_node(), std::nullopt) << "no longer a shown cover";
        auto dismissed = log->of_kind(EventKind::Dismissed);
        ASSERT_EQ(dismissed.size(), 1u);
        EXPECT_EQ(dismissed[0].first, cover.key());
        EXPECT_EQ(disposed, 1) << "the confirmation reached the piece";
        EXPECT_TRUE(
            zub::core::with_tree([&](zub::core::NativeTree& t) { return t.node(cover)->children.empty(); }));

        // Shown again from outside any parent.
        set("again");
        EXPECT_EQ(gtk_widget_get_parent(widget), content);
        EXPECT_TRUE(gtk_widget_get_visible(widget));
        EXPECT_EQ(topmost_cover_node(), std::optional<uint64_t>(cover.key()));
    }

    TEST_F(PieceCovers, TheFlagsPlaceTheCoverAndDecideWhetherEscapeDismissesIt)
    {
        struct Case {
            const char* name;
            bool first, sheet, third;
            bool lower_half;
            bool escape;
        };
        const Case cases[] = {
            { "plain", false, false, false, false, false },
            { "a sheet asked for: a full cover here, dismissed by Escape", true, false, false, false, true },
            { "the third flag", false, false, true, false, true },
            { "the sheet flag: the lower half", false, true, false, true, false },
            { "the sheet flag wins over the others", true, true, true, true, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto key = zub::reactive::Signal<Key>::create_in(std::nullopt, page);
            NodeId cover
                = build(pieces::Cover(key, content_builder()).options(c.first, c.sheet, c.third), holder());
            GtkWidget* widget = widget_for(cover);
            EXPECT_EQ(container_registries().sheet_covers.contains(widget_key(widget)), c.lower_half);
            EXPECT_EQ(container_registries().escape_covers.contains(widget_key(widget)), c.escape);

            log->clear();
            key.set(std::string("on"));
            zub::reactive::drain_effects();
            run_pending();
            int width = gtk_widget_get_width(area), height = gtk_widget_get_height(area);
            int top = c.lower_half ? height - height / 2 : 0;
            int tall = c.lower_half ? height / 2 : height;
            EXPECT_EQ(size_request(widget), std::make_pair(width, tall));
            auto sizes = log->of_kind(EventKind::Resized);
            ASSERT_FALSE(sizes.empty());
            EXPECT_EQ(sizes.back().first, cover.key());
            EXPECT_EQ(sizes.back().second.as<zub::core::payload::Point>()->y, double(tall));
            EXPECT_TRUE(allocated_at(widget, float(top), float(tall)));

            // Escape reaches the topmost cover only when it is dismissable; the piece then clears
            // its key, which takes the cover down.
            EXPECT_EQ(escape_to_cover(GDK_KEY_Escape, GdkModifierType(0)), c.escape);
            zub::reactive::drain_effects();
            run_pending();
            EXPECT_EQ(key.get_untracked().has_value(), !c.escape);
            EXPECT_EQ(gtk_widget_get_visible(widget), !c.escape);
            key.set(std::nullopt);
            zub::reactive::drain_effects();
            run_pending();
            EXPECT_FALSE(gtk_widget_get_visible(widget));
        }
    }

    TEST_F(PieceCovers, ABackgroundIsDrawnAsTheCoversSurfaceInPlaceOfTheWindowBackground)
    {
        using Backdrop = std::function<pieces::CoverBackdrop(const std::string&, double, double)>;
        auto red = std::make_shared<const Backdrop>([](const std::string&, double, double) {
            pieces::CoverBackdrop answer;
            answer.background.fill = zub::spec::Paint::solid(zub::spec::Color::rgba(1, 0, 0, 1));
            return answer;
        });
        // What a context menu's cover answers: nothing drawn behind the panel.
        auto clear = std::make_shared<const Backdrop>(
            [](const std::string&, double, double) { return pieces::CoverBackdrop {}; });

        auto red_key = zub::reactive::Signal<Key>::create_in(std::nullopt, page);
        auto clear_key = zub::reactive::Signal<Key>::create_in(std::nullopt, page);
        GtkWidget* plain = widget_for(build(pieces::Cover(presented, content_builder()), holder()));
        NodeId painted_node = build(pieces::Cover(red_key, content_builder()).backdrop(red), holder());
        GtkWidget* painted = widget_for(painted_node);
        GtkWidget* bare
            = widget_for(build(pieces::Cover(clear_key, content_builder()).backdrop(clear), holder()));
        set("a");
        red_key.set(std::string("b"));
        clear_key.set(std::string("c"));
        zub::reactive::drain_effects();
        run_pending();

        EXPECT_TRUE(gtk_widget_has_css_class(plain, "background"));
        EXPECT_FALSE(gtk_widget_has_css_class(painted, "background"));
        EXPECT_FALSE(gtk_widget_has_css_class(bare, "background"));
        int x = gtk_widget_get_width(area) - 4, y = gtk_widget_get_height(area) - 4;
        ASSERT_TRUE(
            run_until([&] { return gtk_widget_get_width(painted) > x && gtk_widget_get_height(plain) > y; }));
        EXPECT_EQ(pixel(painted, x, y), 0xffff0000u);
        EXPECT_EQ(pixel(bare, x, y) >> 24, 0u) << "transparent";
        uint32_t window_background = pixel(plain, x, y);
        EXPECT_EQ(window_background >> 24, 0xffu) << "the theme's opaque window background";
        EXPECT_NE(window_background, 0xffff0000u);
        EXPECT_TRUE(has_surface_class(painted));

        // A show without a background takes the painted surface away again.
        zub::core::with_tree_update_node(painted_node, spec::CoverUpdate {});
        run_pending();
        EXPECT_TRUE(gtk_widget_has_css_class(painted, "background"));
        EXPECT_FALSE(has_surface_class(painted));
        EXPECT_TRUE(run_until([&] { return pixel(painted, x, y) == window_background; }));
    }

    TEST_F(PieceCovers, ACoverAskingForASheetFillsTheWindowUnlessItsHeightIsCompact)
    {
        using C = zub::core::WindowSizeClass;
        auto red = std::make_shared<
            const std::function<pieces::CoverBackdrop(const std::string&, double, double)>>(
            [](const std::string&, double, double) {
                pieces::CoverBackdrop answer;
                answer.background.fill = zub::spec::Paint::solid(zub::spec::Color::rgba(1, 0, 0, 1));
                return answer;
            });
        struct Case {
            const char* name;
            C height;
            bool third;
            bool full;
        };
        const Case cases[] = {
            { "with the container's option the content stands centred", C::Expanded, true, true },
            { "a medium height: the window is filled", C::Medium, false, true },
            { "a compact height: the backdrop is drawn", C::Compact, false, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::core::force_size_classes(C::Medium, c.height);
            auto key = zub::reactive::Signal<Key>::create_in(std::nullopt, page);
            std::vector<bool> told;
            // A holder of its own per case, taken out afterwards, so that each case's cover is the
            // one the page lays out.
            NodeId parent = holder();
            NodeId cover_node = build(pieces::Cover(key, pieces::Cover::Content([&](bool full) {
                told.push_back(full);
                return content_builder()();
            }))
                                          .options(true, false, c.third)
                                          .backdrop(red),
                parent);
            GtkWidget* cover = widget_for(cover_node);
            key.set(std::string("on"));
            zub::reactive::drain_effects();
            run_pending();
            EXPECT_EQ(told, std::vector<bool> { c.full });
            EXPECT_EQ(gtk_widget_has_css_class(cover, "background"), c.full)
                << "filling content has the window background behind it, else the backdrop";
            GtkWidget* label = widget_for(covered);
            int width = gtk_widget_get_width(area), height = gtk_widget_get_height(area);
            // Where GTK put the label inside the cover once everything is allocated.
            auto label_at = [&](float x, float y, float w, float h) {
                return run_until([&] {
                    graphene_rect_t bounds;
                    return gtk_widget_compute_bounds(label, cover, &bounds) && bounds.origin.x == x
                        && bounds.origin.y == y && bounds.size.width == w && bounds.size.height == h;
                });
            };
            if (c.full && !c.third) {
                EXPECT_NE(gtk_widget_get_parent(label), cover) << "inside the full-window container";
                EXPECT_TRUE(label_at(0, 0, float(width), float(height))) << "over the whole window";
            } else if (c.full) {
                std::optional<zub::core::Rect> frame;
                ASSERT_TRUE(run_until([&] {
                    frame = zub::core::with_tree_call(&zub::core::NativeTree::frame, covered);
                    return frame.has_value();
                }));
                EXPECT_LT(frame->width, width);
                EXPECT_TRUE(label_at(float(std::floor((width - frame->width) / 2)),
                    float(std::floor((height - frame->height) / 2)), float(frame->width),
                    float(frame->height)))
                    << "centred at its own size";
            } else {
                EXPECT_EQ(gtk_widget_get_parent(label), cover) << "built straight under the cover";
                EXPECT_TRUE(has_surface_class(cover));
            }
            key.set(std::nullopt);
            zub::reactive::drain_effects();
            run_pending();
            zub::core::with_tree_remove_and_relayout(parent);
            run_pending();
        }
        zub::core::clear_forced_size_classes();
    }

    TEST_F(PieceCovers, ANewContentSizeReachesTheRootAndLaysTheShownCoversOutAgain)
    {
        int width = gtk_widget_get_width(content), height = gtk_widget_get_height(content);
        watch_content_size(content, root().key(), width, height);
        NodeId cover = build(pieces::Cover(presented, content_builder()), holder());
        NodeId sheet = append(root(), "zub.cover", zub::core::CoverProps { 1, 0, 0 });
        NodeId hidden = build(
            pieces::Cover(zub::reactive::Signal<Key>::create_in(std::nullopt, page), content_builder()),
            holder());
        set("shown");
        ASSERT_TRUE(run_until([&] { return !log->of_kind(EventKind::Resized).empty(); }));
        run_pending();
        EXPECT_TRUE(log->of_kind(EventKind::WindowResized).empty()) << "the size the tree was made with";
        log->clear();

        gtk_window_set_default_size(GTK_WINDOW(window), 500, 401);
        ASSERT_TRUE(run_until([&] { return !log->of_kind(EventKind::WindowResized).empty(); }));
        int new_width = gtk_widget_get_width(content), new_height = gtk_widget_get_height(content);
        ASSERT_NE(std::make_pair(new_width, new_height), std::make_pair(width, height));
        auto content_sizes = log->of_kind(EventKind::WindowResized);
        ASSERT_EQ(content_sizes.size(), 1u);
        EXPECT_EQ(content_sizes[0].first, root().key());
        const auto* reported = content_sizes[0].second.as<zub::core::payload::Point>();
        EXPECT_EQ(reported->x, double(new_width));
        EXPECT_EQ(reported->y, double(new_height));

        std::map<uint64_t, double> heights;
        for (const auto& [key, event] : log->of_kind(EventKind::Resized)) {
            EXPECT_EQ(event.as<zub::core::payload::Point>()->x, double(new_width));
            heights[key] = event.as<zub::core::payload::Point>()->y;
        }
        EXPECT_EQ(heights,
            (std::map<uint64_t, double> {
                { cover.key(), double(new_height) }, { sheet.key(), double(new_height / 2) } }))
            << "every shown cover, and only those";
        EXPECT_FALSE(heights.count(hidden.key()));
        EXPECT_EQ(size_request(widget_for(cover)), std::make_pair(new_width, new_height));
        EXPECT_TRUE(
            allocated_at(widget_for(sheet), float(new_height - new_height / 2), float(new_height / 2)));
        // The piece cover's content follows its cover.
        EXPECT_TRUE(run_until(
            [&] { return size_request(widget_for(covered)) == std::make_pair(new_width, new_height); }));
    }

    TEST_F(PieceCovers, ACoverShownBeforeItsWindowHasASizeIsLaidOutOnceItHasOne)
    {
        // A window of its own that is not on screen yet, with its tree.
        zub::core::install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 360, 240);
        area = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        content = new_fixed_container();
        gtk_widget_set_vexpand(content, TRUE);
        gtk_box_append(GTK_BOX(area), content);
        gtk_window_set_child(GTK_WINDOW(window), area);
        zub::core::install_tree(make_gtk_tree(content, 360, 240));

        NodeId cover = build(pieces::Cover(presented, content_builder()), holder());
        set("early");
        GtkWidget* widget = widget_for(cover);
        EXPECT_EQ(gtk_widget_get_parent(widget), content);
        EXPECT_TRUE(gtk_widget_get_visible(widget));

        gtk_window_present(GTK_WINDOW(window));
        auto positive = [&] {
            for (const auto& [key, event] : log->of_kind(EventKind::Resized))
                if (key == cover.key() && event.as<zub::core::payload::Point>()->y > 0)
                    return true;
            return false;
        };
        ASSERT_TRUE(run_until(positive));
        int width = gtk_widget_get_width(area), height = gtk_widget_get_height(area);
        auto sizes = log->of_kind(EventKind::Resized);
        const auto* last = sizes.back().second.as<zub::core::payload::Point>();
        EXPECT_EQ(std::make_pair(last->x, last->y), std::make_pair(double(width), double(height)));
        EXPECT_EQ(size_request(widget), std::make_pair(width, height));
        EXPECT_TRUE(
            run_until([&] { return size_request(widget_for(covered)) == std::make_pair(width, height); }));

        // Laid out once: later frames report nothing more.
        size_t reports = log->of_kind(EventKind::Resized).size();
        for (int i = 0; i < 5; ++i) {
            gtk_widget_queue_draw(widget);
            run_until([] { return false; }, std::chrono::seconds(0));
            run_pending();
        }
        EXPECT_EQ(log->of_kind(EventKind::Resized).size(), reports);
    }

    TEST_F(PieceCovers, MovingAShownCoversNodeLeavesTheCoverOverTheWindow)
    {
        NodeId first = holder(), second = holder();
        NodeId cover = build(pieces::Cover(presented, content_builder()), first);
        GtkWidget* widget = widget_for(cover);
        set("shown");
        ASSERT_EQ(gtk_widget_get_parent(widget), content);
        zub::testing::StderrCapture errors;
        EXPECT_TRUE(zub::core::with_tree_call(&zub::core::NativeTree::reparent, cover, second));
        run_pending();
        EXPECT_EQ(gtk_widget_get_parent(widget), content);
        EXPECT_TRUE(gtk_widget_get_visible(widget));
        EXPECT_EQ(errors.text().find("CRITICAL"), std::string::npos) << errors.text();

        // Dismissed, it waits in its new place until it is shown again.
        set(std::nullopt);
        ASSERT_EQ(gtk_widget_get_parent(widget), nullptr);
        EXPECT_TRUE(zub::core::with_tree_call(&zub::core::NativeTree::reparent, cover, first));
        EXPECT_EQ(gtk_widget_get_parent(widget), widget_for(first));
        set("again");
        EXPECT_EQ(gtk_widget_get_parent(widget), content);
    }

    TEST_F(PieceCovers, AThemeColouredBackgroundFollowsThePaletteWhenSurfacesAreRefreshed)
    {
        struct RestorePalette {
            zub::spec::Palette saved = zub::spec::theme_palette();
            ~RestorePalette() { zub::spec::set_palette_override(saved); }
        } restore;
        auto accent_as = [&](zub::spec::Rgba colour) {
            zub::spec::Palette palette = restore.saved;
            palette.entries[size_t(zub::spec::ColorRole::Accent)] = colour;
            zub::spec::set_palette_override(palette);
        };
        using Backdrop = std::function<pieces::CoverBackdrop(const std::string&, double, double)>;
        auto accent = std::make_shared<const Backdrop>([](const std::string&, double, double) {
            pieces::CoverBackdrop answer;
            answer.background.fill
                = zub::spec::Paint::solid(zub::spec::Color::role(zub::spec::ColorRole::Accent));
            return answer;
        });
        accent_as({ 0, 1, 0, 1 });
        GtkWidget* widget
            = widget_for(build(pieces::Cover(presented, content_builder()).backdrop(accent), holder()));
        set("shown");
        int x = gtk_widget_get_width(area) - 4, y = gtk_widget_get_height(area) - 4;
        ASSERT_TRUE(
            run_until([&] { return gtk_widget_get_width(widget) > x && gtk_widget_get_height(widget) > y; }));
        EXPECT_TRUE(run_until([&] { return pixel(widget, x, y) == 0xff00ff00u; }));

        accent_as({ 0, 0, 1, 1 });
        refresh_surfaces();
        EXPECT_TRUE(run_until([&] { return pixel(widget, x, y) == 0xff0000ffu; }))
            << std::hex << pixel(widget, x, y);
    }

}
}
