#include <cmath>
#include <limits>

#include <zub/pieces/binding.hpp>
#include <zub/pieces/leaf_bindings.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Signal;
    using zub::spec::Color;
    using zub::spec::ColorRole;

    class Binding : public PieceTest { };

    void set_and_drain(const Signal<double>& s, double v)
    {
        s.set(v);
        zub::reactive::drain_effects();
    }

    TEST_F(Binding, ProgressSendsOnlyClampedChanges)
    {
        Signal<double> fraction = Signal<double>::create(0.4);
        NodeId node = leaf(root(), "zub.progress");
        bind_progress_fraction(node, ValueSource<double>::from_signal(fraction));
        EXPECT_EQ(take_updates(), std::vector<std::string> {}) << "the node was created with 0.4";

        struct Step {
            const char* name;
            double value;
            std::vector<std::string> sent;
        };
        const Step steps[] = {
            { "same value again", 0.4, {} },
            { "above one clamps", 1.7, { "fraction 1" } },
            { "clamped value unchanged", 2.0, {} },
            { "below zero clamps", -3.0, { "fraction 0" } },
            { "inside the range", 0.25, { "fraction 0.25" } },
            { "negative zero after a quarter", -0.0, { "fraction -0" } },
            { "zero equals negative zero", 0.0, {} },
        };
        for (const Step& step : steps) {
            set_and_drain(fraction, step.value);
            EXPECT_EQ(take_updates(), step.sent) << step.name;
        }
        EXPECT_EQ(tree->piece_props(node)->number, 0.0);
    }

    TEST_F(Binding, NaNIsSentOnEveryRun)
    {
        Signal<double> fraction = Signal<double>::create(std::numeric_limits<double>::quiet_NaN());
        NodeId node = leaf(root(), "zub.progress");
        bind_progress_fraction(node, ValueSource<double>::from_signal(fraction));
        EXPECT_EQ(take_updates(), std::vector<std::string> { "fraction nan" }) << "NaN never equals the seed";
        set_and_drain(fraction, std::numeric_limits<double>::quiet_NaN());
        set_and_drain(fraction, std::numeric_limits<double>::quiet_NaN());
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "fraction nan", "fraction nan" }));
        set_and_drain(fraction, 0.5);
        set_and_drain(fraction, 0.5);
        EXPECT_EQ(take_updates(), std::vector<std::string> { "fraction 0.5" });
    }

    TEST_F(Binding, FixedSourcesGetNoBinding)
    {
        NodeId node = leaf(root(), "zub.progress");
        bind_progress_fraction(node, ValueSource<double>(0.3));
        bind_label_color(node, ValueSource<Color>(Color::role(ColorRole::Accent)));
        bind_button_enabled(node, ValueSource<bool>(true));
        EXPECT_TRUE(take_updates().empty());
    }

    TEST_F(Binding, ColourAndFlagBindingsSendOnceAtBuild)
    {
        Signal<Color> colour = Signal<Color>::create(Color::role(ColorRole::Accent, 0.5));
        Signal<bool> enabled = Signal<bool>::create(true);
        NodeId label = leaf(root(), "zub.label");
        NodeId button = leaf(root(), "zub.button");
        bind_label_color(label, ValueSource<Color>::from_signal(colour));
        bind_button_enabled(button, ValueSource<bool>::from_signal(enabled));
        bind_button_checked(button, ValueSource<bool>::dynamic([] { return false; }));
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "label colour", "enabled on", "checked off" }));

        colour.set(Color::role(ColorRole::Accent, 0.5));
        enabled.set(true);
        zub::reactive::drain_effects();
        EXPECT_TRUE(take_updates().empty()) << "equal values are absorbed";

        colour.set(Color::role(ColorRole::Accent)); // an absent opacity differs from 0.5
        enabled.set(false);
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "label colour", "enabled off" }));
        EXPECT_EQ(tree->piece_props(button)->enabled, 0);
    }

    TEST_F(Binding, TextBindingsAreSeededAndRelayout)
    {
        Signal<std::string> text = Signal<std::string>::create("héllo");
        NodeId label = leaf(root(), "zub.label");
        bind_label_text(label, TextSource::from_signal(text), "héllo");
        EXPECT_TRUE(take_updates().empty());
        text.set("héllo");
        zub::reactive::drain_effects();
        EXPECT_TRUE(take_updates().empty());
        text.set("world");
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), std::vector<std::string> { "label text world" });
        EXPECT_EQ(tree->piece_props(label)->text, "world");
    }

    TEST_F(Binding, LineSettingsTravelTogether)
    {
        Signal<int32_t> limit = Signal<int32_t>::create(2);
        Signal<double> tracking = Signal<double>::create(0.1);
        NodeId label = leaf(root(), "zub.label");
        bind_label_line_settings(label, ValueSource<int32_t>::from_signal(limit), ValueSource<uint8_t>(0),
            ValueSource<double>::from_signal(tracking), ValueSource<double>(1.2));
        EXPECT_TRUE(take_updates().empty());
        zub::reactive::batch([&] {
            limit.set(3);
            tracking.set(0.2);
        });
        EXPECT_EQ(take_updates(), std::vector<std::string> { "label lines" });
    }

    TEST_F(Binding, DisposedScopeStopsTheBindingAndRemovedNodeDropsUpdates)
    {
        Signal<double> fraction = Signal<double>::create_in(0.1, zub::reactive::root_scope());
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        NodeId node = leaf(root(), "zub.progress");
        int runs = 0;
        zub::reactive::with_scope(page, [&] {
            bind_seeded<double>(
                0.1,
                [&] {
                    ++runs;
                    return fraction.get();
                },
                [node](double v) {
                    zub::core::with_tree_update_node(node, zub::spec::ProgressUpdate::with_fraction(v));
                });
        });
        EXPECT_EQ(runs, 1);

        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, node);
        set_and_drain(fraction, 0.9);
        EXPECT_EQ(runs, 2) << "the binding still runs while its scope lives";
        EXPECT_TRUE(take_updates().empty()) << "the tree drops updates for a removed node";

        zub::reactive::Scope::dispose(page);
        set_and_drain(fraction, 0.3);
        EXPECT_EQ(runs, 2) << "a disposed binding never runs again";
    }

    TEST_F(Binding, OnlyTheSourceReadIsADependency)
    {
        Signal<double> fraction = Signal<double>::create(0.2);
        Signal<int> unrelated = Signal<int>::create(0);
        int runs = 0;
        NodeId node = leaf(root(), "zub.progress");
        bind<double>(
            [&] {
                ++runs;
                return fraction.get();
            },
            [&, node](double v) {
                (void)unrelated.get(); // read while sending: untracked
                zub::core::with_tree_update_node(node, zub::spec::ProgressUpdate::with_fraction(v));
            });
        EXPECT_EQ(runs, 1);
        unrelated.set(1);
        zub::reactive::drain_effects();
        EXPECT_EQ(runs, 1);
    }

    TEST_F(Binding, ReadingADisposedSignalNamesItsCreationSite)
    {
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        Signal<double> gone = zub::reactive::with_scope(page, [] { return Signal<double>::create(1.0); });
        ValueSource<double> source = ValueSource<double>::from_signal(gone);
        zub::reactive::Scope::dispose(page);
        try {
            (void)source.evaluate_untracked();
            FAIL() << "no panic";
        } catch (const zub::Panic& panic) {
            EXPECT_NE(panic.message().find("read of disposed Signal created at"), std::string::npos);
            EXPECT_NE(panic.message().find("binding_test.cpp"), std::string::npos);
        }
    }

    TEST_F(Binding, TwoWayBindingOverAFlag)
    {
        Signal<bool> flag = Signal<bool>::create(false);
        auto binding = zub::pieces::Binding<bool>::from_signal(flag);
        int runs = 0;
        zub::reactive::Effect::create_in_phase(
            [&] {
                ++runs;
                (void)binding.get();
            },
            0);
        binding.set(false); // an equal write still notifies
        zub::reactive::drain_effects();
        EXPECT_EQ(runs, 2);
        binding.set(true);
        EXPECT_TRUE(flag.get_untracked());
    }

}
}

namespace zub::pieces::testing {
namespace {

    TEST(LabelScale, RequestedAndSystemScalesCombine)
    {
        struct Case {
            const char* name;
            double requested;
            std::optional<double> max;
            double system;
            double expected;
        };
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const Case cases[] = {
            { "zero", 0, std::nullopt, 1, 1 },
            { "negative", -2, std::nullopt, 1, 1 },
            { "infinite", inf, std::nullopt, 1, 1 },
            { "NaN", nan, std::nullopt, 1, 1 },
            { "plain", 1.3, std::nullopt, 3, 1.3 },
            { "system above the maximum", 2.0, 1.5, 2.0, 1.5 },
            { "system below the maximum", 2.0, 1.5, 1.2, 2.0 },
            { "NaN system never compensates", 2.0, 1.5, nan, 2.0 },
        };
        for (const Case& c : cases)
            EXPECT_DOUBLE_EQ(label_scale(c.requested, c.max, c.system), c.expected) << c.name;
    }

    class LabelScaleBinding : public PieceTest { };

    TEST_F(LabelScaleBinding, SystemScaleChangesReRunLabelsWithAMaximum)
    {
        zub::reactive::Signal<double> system = zub::reactive::Signal<double>::create(1.0);
        NodeId label = leaf(root(), "zub.label");
        auto base = std::make_shared<zub::spec::TextAttributes>();
        bind_label_scale(
            label, ValueSource<double>(2.0), 1.5, [system] { return system.get(); }, base);
        EXPECT_TRUE(take_updates().empty()) << "seeded with the initial scale";
        system.set(2.0);
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), std::vector<std::string> { "label font 1.5" });
        EXPECT_EQ(base->scale, 1.5);
    }

}
}
