#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <zub/pieces/binding.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/color.hpp>
#include <zub/spec/node_updates.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Signal;
    using zub::spec::Color;
    using zub::spec::LineSettings;

    constexpr double QNaN = std::numeric_limits<double>::quiet_NaN();

    class BindingEffect : public PieceTest { };

    // One row: the source's value at creation, the seed (none: created with bind), then the
    // values written one by one, each followed by a drain. `applied` is the number of applies
    // after creation and after each write.
    template <class T> struct Row {
        const char* name;
        T at_creation;
        std::optional<T> seed;
        std::vector<T> writes;
        std::vector<int> applied;
    };

    template <class T> void run_rows(const char* type, const std::vector<Row<T>>& rows)
    {
        for (const Row<T>& row : rows) {
            SCOPED_TRACE(std::string(type) + ": " + row.name + (row.seed ? " (seeded)" : " (unseeded)"));
            Signal<T> source = Signal<T>::create(row.at_creation);
            int applies = 0;
            auto compute = [source] { return source.get(); };
            auto apply = [&applies](const T&) { ++applies; };
            if (row.seed)
                bind_seeded<T>(*row.seed, compute, apply);
            else
                bind<T>(compute, apply);
            std::vector<int> seen { applies };
            for (const T& value : row.writes) {
                source.set(value);
                zub::reactive::drain_effects();
                seen.push_back(applies);
            }
            EXPECT_EQ(seen, row.applied);
        }
    }

    TEST_F(BindingEffect, EachValueTypeAppliesOnlyWhatDiffersFromTheLastApplied)
    {
        const std::string nfc = "caf\xc3\xa9"; // é as one code point
        const std::string nfd = "cafe\xcc\x81"; // e and a combining acute accent
        run_rows<std::string>("text",
            {
                { "seeded, unchanged", "a", "a", { "a" }, { 0, 0 } },
                { "seeded, different at creation", "b", "a", { "b" }, { 1, 1 } },
                { "unseeded applies even the shown value", "a", std::nullopt, { "a", "b" }, { 1, 1, 2 } },
                { "an empty text applies once", "", std::nullopt, { "", "" }, { 1, 1, 1 } },
                { "an empty seed is a value", "", "", { "" }, { 0, 0 } },
                { "bytes, not normal forms", nfc, nfc, { nfd, nfc }, { 0, 1, 2 } },
                { "case matters", "a", "a", { "A" }, { 0, 1 } },
            });
        run_rows<bool>("flag",
            {
                { "seeded, unchanged", true, true, { true }, { 0, 0 } },
                { "unseeded applies even the shown value", false, std::nullopt, { false, true },
                    { 1, 1, 2 } },
                { "seeded, different at creation", true, false, { false }, { 1, 2 } },
            });
        run_rows<double>("f64",
            {
                { "seeded, unchanged", 0.5, 0.5, { 0.5 }, { 0, 0 } },
                { "NaN applies on every run", QNaN, QNaN, { QNaN, QNaN, 1.0, 1.0 }, { 1, 2, 3, 4, 4 } },
                { "unseeded NaN", QNaN, std::nullopt, { QNaN }, { 1, 2 } },
                { "zero equals negative zero", 0.0, 0.0, { -0.0, 0.0, -0.0 }, { 0, 0, 0, 0 } },
                { "unseeded zero then negative zero", 0.0, std::nullopt, { -0.0 }, { 1, 1 } },
                { "infinities", 1.0, 1.0, { INFINITY, INFINITY, -INFINITY }, { 0, 1, 1, 2 } },
            });
        const Color red = Color::rgba(1, 0, 0);
        run_rows<Color>("colour",
            {
                { "seeded, unchanged", red, red, { Color::rgba(1, 0, 0) }, { 0, 0 } },
                { "one member differs", red, red, { Color::rgba(1, 0, 0, 0.5) }, { 0, 1 } },
                { "a NaN member never equals", Color::rgba(QNaN, 0, 0), Color::rgba(QNaN, 0, 0),
                    { Color::rgba(QNaN, 0, 0) }, { 1, 2 } },
                { "unseeded", red, std::nullopt, { red }, { 1, 1 } },
            });
        const LineSettings two { 2, 0, 0.1, 1.2 };
        run_rows<LineSettings>("record",
            {
                { "seeded, unchanged", two, two, { LineSettings { 2, 0, 0.1, 1.2 } }, { 0, 0 } },
                { "one field differs", two, two, { LineSettings { 2, 1, 0.1, 1.2 } }, { 0, 1 } },
                { "a float field compares the IEEE way", LineSettings { 2, 0, 0.0, 1.2 },
                    LineSettings { 2, 0, -0.0, 1.2 }, { LineSettings { 2, 0, QNaN, 1.2 } }, { 0, 1 } },
                { "unseeded", two, std::nullopt, { two }, { 1, 1 } },
            });
    }

    TEST_F(BindingEffect, AFailingSourceOrApplyLeavesTheStoredValue)
    {
        for (bool seeded : { false, true }) {
            SCOPED_TRACE(seeded ? "seeded" : "unseeded");
            Signal<double> source = Signal<double>::create(1.0);
            Signal<bool> fail_compute = Signal<bool>::create(false);
            bool fail_apply = false;
            std::vector<double> applied;
            auto compute = [source, fail_compute] {
                double v = source.get();
                if (fail_compute.get())
                    throw std::runtime_error("source failed");
                return v;
            };
            auto apply = [&](const double& v) {
                if (fail_apply)
                    throw std::runtime_error("tree failed");
                applied.push_back(v);
            };
            if (seeded)
                bind_seeded<double>(0.0, compute, apply);
            else
                bind<double>(compute, apply);
            ASSERT_EQ(applied, std::vector<double> { 1.0 });

            auto write = [](auto& signal, auto value) {
                signal.set(value);
                try {
                    zub::reactive::drain_effects();
                } catch (const std::exception&) {
                }
                zub::reactive::reset_after_panic();
            };
            try {
                zub::reactive::batch([&] {
                    source.set(2.0);
                    fail_compute.set(true);
                });
            } catch (const std::exception&) {
            }
            zub::reactive::reset_after_panic();
            EXPECT_EQ(applied, std::vector<double> { 1.0 }) << "nothing applied from a failing source";
            write(fail_compute, false);
            EXPECT_EQ(applied, (std::vector<double> { 1.0, 2.0 })) << "the next run applies what differs";

            fail_apply = true;
            write(source, 3.0);
            fail_apply = false;
            write(source, 2.0);
            EXPECT_EQ(applied, (std::vector<double> { 1.0, 2.0 }))
                << "a failed apply stored nothing: 2 is still the value applied last";
            write(source, 3.0);
            EXPECT_EQ(applied, (std::vector<double> { 1.0, 2.0, 3.0 }));
        }
    }

    TEST_F(BindingEffect, ADisposedScopeEndsTheBinding)
    {
        for (bool seeded : { false, true }) {
            Signal<int32_t> source = Signal<int32_t>::create_in(1, zub::reactive::root_scope());
            zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
            int runs = 0;
            int applies = 0;
            zub::reactive::with_scope(page, [&] {
                auto compute = [&] {
                    ++runs;
                    return source.get();
                };
                auto apply = [&](const int32_t&) { ++applies; };
                if (seeded)
                    bind_seeded<int32_t>(1, compute, apply);
                else
                    bind<int32_t>(compute, apply);
            });
            source.set(2);
            zub::reactive::drain_effects();
            EXPECT_EQ(runs, 2);
            EXPECT_EQ(applies, seeded ? 1 : 2);
            zub::reactive::Scope::dispose(page);
            source.set(3);
            zub::reactive::drain_effects();
            EXPECT_EQ(runs, 2) << "a disposed binding never runs again";
            EXPECT_EQ(applies, seeded ? 1 : 2);
        }
    }

    // A binding whose tree call lets another binding run (its settle drains effects), and that
    // binding writes the first one's source back: the node must end on the source's last value
    // and the stored value must be that value too.
    TEST_F(BindingEffect, AnApplyWhoseSettleWritesTheSourceEndsConsistent)
    {
        NodeId label = leaf(root(), "zub.label");
        struct Case {
            const char* name;
            std::string first; // the source at creation
            std::string answer; // written back by the second binding when it sees `first`
        } cases[] = {
            { "written back to a new text", "one", "two" },
            { "written back to the text applied before", "one", "zero" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Signal<std::string> source = Signal<std::string>::create(c.first);
            Signal<int> trigger = Signal<int>::create(0);
            std::vector<std::string> applied;
            std::string answer = c.answer;
            std::string first = c.first;
            bind<int>([trigger] { return trigger.get(); },
                [source, first, answer](const int& n) {
                    if (n > 0 && source.get_untracked() == first)
                        source.set(answer);
                });
            // Created outside a drain, as at a piece's build: the creation run applies "one", its
            // drain runs the second binding, which writes the first one's source while the first
            // apply is still running, and the same drain runs the first binding again inside it.
            bind_seeded<std::string>(
                "zero", [source] { return source.get(); },
                [&, label](const std::string& text) {
                    applied.push_back(text);
                    zub::core::with_tree_update_node_relayout(
                        label, zub::spec::LabelUpdate::text(text), true);
                    trigger.set(trigger.get_untracked() + 1);
                    zub::reactive::drain_effects(); // what a settle that pumps events does
                });
            zub::reactive::drain_effects();
            ASSERT_FALSE(applied.empty());
            EXPECT_EQ(applied.back(), c.answer);
            EXPECT_EQ(tree->piece_props(label)->text, c.answer);
            // The stored value is the node's: writing the shown text applies nothing, another does.
            size_t before = applied.size();
            source.set(c.answer);
            zub::reactive::drain_effects();
            EXPECT_EQ(applied.size(), before);
            source.set("three");
            zub::reactive::drain_effects();
            EXPECT_EQ(applied.back(), "three");
            EXPECT_EQ(tree->piece_props(label)->text, "three");
        }
    }

}
}
