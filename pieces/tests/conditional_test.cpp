#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <zub/pieces/conditional.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    class Conditional : public PieceTest {
    protected:
        std::vector<NodeId> children_of(NodeId id) { return tree->node(id)->children; }
        void settle() { zub::reactive::drain_effects(); }

        // Builds a switch over `keys[0]`, then writes each later key in turn; answers, after the
        // build and after every write, how many times the content was built and whether it shows.
        template <class Key> std::vector<std::pair<int, bool>> builds_over(const std::vector<Key>& keys)
        {
            Signal<Key> key = Signal<Key>::create(keys.front());
            int count = 0;
            NodeId holder = build_piece(boxed(Switch([key] { return key.get(); },
                                            [this, &count](const Key&) {
                                                ++count;
                                                return leaf_piece("zub.label");
                                            })),
                root());
            std::vector<std::pair<int, bool>> seen { { count, !children_of(holder).empty() } };
            for (size_t i = 1; i < keys.size(); ++i) {
                key.set(keys[i]);
                settle();
                seen.emplace_back(count, !children_of(holder).empty());
            }
            return seen;
        }

        // Content that records its builds, the disposal of its scope (and whether its node was
        // still there at that moment) and the runs of an effect it owns.
        std::function<BoxedPiece()> content(std::string name)
        {
            return [this, name] {
                ++builds[name];
                return make_piece([this, name](NodeId parent) {
                    NodeId node = leaf(parent, "zub.label");
                    nodes[name] = node;
                    ScopeKey owner = zub::reactive::current_scope();
                    Scope::on_cleanup(owner, [this, name, node] {
                        log.push_back("cleanup " + name
                            + (zub::core::with_tree_call(&zub::core::NativeTree::contains_node, node)
                                    ? " before removal"
                                    : " after removal"));
                    });
                    zub::reactive::Effect::create_plain([this, name] {
                        ticker.get();
                        ++effect_runs[name];
                    });
                    return node;
                });
            };
        }

        Signal<int> ticker = Signal<int>::create(0);
        std::map<std::string, int> builds;
        std::map<std::string, int> effect_runs;
        std::map<std::string, NodeId> nodes;
        std::vector<std::string> log;
    };

    TEST_F(Conditional, ContentComesAndGoesWithTheCondition)
    {
        Signal<bool> shown = Signal<bool>::create(false);
        NodeId holder = build_piece(boxed(show_if([shown] { return shown.get(); }, content("then"))), root());
        EXPECT_EQ(tree->node(holder)->kind, "zub.layout");
        EXPECT_TRUE(tree->node(holder)->traits.is_transparent);
        EXPECT_TRUE(children_of(holder).empty());

        struct Step {
            const char* name;
            bool value;
            size_t children;
            int builds;
            std::vector<std::string> log;
        };
        const Step steps[] = {
            { "turns true", true, 1, 1, {} },
            { "stays true", true, 1, 1, {} },
            { "turns false", false, 0, 1, { "cleanup then before removal" } },
            { "true again", true, 1, 2, {} },
        };
        for (const Step& step : steps) {
            log.clear();
            shown.set(step.value);
            settle();
            EXPECT_EQ(children_of(holder).size(), step.children) << step.name;
            EXPECT_EQ(builds["then"], step.builds) << step.name;
            EXPECT_EQ(log, step.log) << step.name;
        }
        NodeId first = nodes["then"];
        EXPECT_EQ(children_of(holder), std::vector<NodeId> { first });
    }

    TEST_F(Conditional, TheAlternativeSetLastIsShownWhileTheConditionFails)
    {
        Signal<bool> shown = Signal<bool>::create(false);
        NodeId holder
            = build_piece(boxed(show_if([shown] { return shown.get(); }, content("then"), content("first"))
                                    .otherwise(content("else"))),
                root());
        EXPECT_EQ(children_of(holder), std::vector<NodeId> { nodes["else"] });
        shown.set(true);
        settle();
        EXPECT_EQ(children_of(holder), std::vector<NodeId> { nodes["then"] });
        shown.set(false);
        settle();
        EXPECT_EQ(builds["else"], 2);
        EXPECT_EQ(builds["first"], 0) << "the replaced alternative is never built";
    }

    TEST_F(Conditional, FlippingRemovesTheOldNodesAndStopsTheirEffects)
    {
        Signal<bool> shown = Signal<bool>::create(true);
        NodeId holder = build_piece(
            boxed(show_if([shown] { return shown.get(); }, content("then"), content("otherwise"))), root());
        settle();
        EXPECT_EQ(builds["then"], 1) << "the effect's first run does not build again";
        NodeId then_node = nodes["then"];
        ticker.set(1);
        settle();
        EXPECT_EQ(effect_runs["then"], 2);

        shown.set(false);
        settle();
        EXPECT_EQ(log, std::vector<std::string> { "cleanup then before removal" });
        EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, then_node))
            << "no node left behind";
        EXPECT_EQ(children_of(holder), std::vector<NodeId> { nodes["otherwise"] });
        ticker.set(2);
        settle();
        EXPECT_EQ(effect_runs["then"], 2) << "the old content's effect stopped";
        EXPECT_EQ(effect_runs["otherwise"], 2);
    }

    TEST_F(Conditional, UnchangedValuesKeepTheContentAndItsScope)
    {
        Signal<int> count = Signal<int>::create(1);
        build_piece(boxed(show_if([count] { return count.get() > 0; }, content("then"))), root());
        for (int value : { 2, 3, 40 }) {
            count.set(value);
            settle();
        }
        EXPECT_EQ(builds["then"], 1);
        EXPECT_TRUE(log.empty()) << "the content's scope stayed alive";
        ticker.set(1);
        settle();
        EXPECT_EQ(effect_runs["then"], 2);
    }

    TEST_F(Conditional, DisposingTheBuildingScopeEndsTheWatchAndTheContent)
    {
        ScopeKey page = Scope::new_child();
        Signal<bool> shown = Signal<bool>::create(true);
        NodeId holder
            = build_in_scope(page, boxed(show_if([shown] { return shown.get(); }, content("then"))), root());
        Scope::dispose(page);
        EXPECT_EQ(log, std::vector<std::string> { "cleanup then before removal" });
        shown.set(false);
        settle();
        shown.set(true);
        settle();
        EXPECT_EQ(builds["then"], 1);
        EXPECT_EQ(children_of(holder).size(), 1u) << "removing nodes is the rebuilding code's job";
    }

    TEST_F(Conditional, AHolderRemovedByOthersMakesRebuildsNoOps)
    {
        Signal<bool> shown = Signal<bool>::create(true);
        NodeId holder = build_piece(boxed(show_if([shown] { return shown.get(); }, content("then"))), root());
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, holder);
        shown.set(false);
        settle();
        shown.set(true);
        settle();
        EXPECT_EQ(builds["then"], 1);
    }

    TEST_F(Conditional, TheHoldersContentStandsInTheColumn)
    {
        naturals["zub.label"] = { 50, 10 };
        Signal<bool> shown = Signal<bool>::create(true);
        NodeId first, middle, last;
        NodeId column_node = build_piece(
            boxed(column(leaf_piece("zub.label", &first),
                show_if([shown] { return shown.get(); }, [&] { return leaf_piece("zub.label", &middle); }),
                leaf_piece("zub.label", &last))
                      .spacing(4.0)),
            root());
        auto layout = [&] {
            zub::core::with_tree([](zub::core::NativeTree& t) {
                t.invalidate_all_layout();
                t.request_layout();
                t.flush_layout();
            });
        };
        layout();
        EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::frame, middle)->y, 14.0);
        EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::frame, last)->y, 28.0);
        shown.set(false);
        settle();
        layout();
        EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::frame, last)->y, 14.0)
            << "the empty holder takes no slot";
        EXPECT_EQ(children_of(column_node).size(), 3u);
    }

    TEST_F(Conditional, ASwitchRebuildsOnlyWhenItsKeyChanges)
    {
        Signal<int64_t> tab = Signal<int64_t>::create(0);
        std::vector<int64_t> built;
        NodeId holder = build_piece(boxed(Switch([tab] { return tab.get(); },
                                        [&](int64_t key) -> BoxedPiece {
                                            built.push_back(key);
                                            if (key == 2)
                                                return nullptr;
                                            return leaf_piece("zub.label");
                                        })),
            root());
        struct Step {
            const char* name;
            int64_t key;
            std::vector<int64_t> built;
            size_t children;
        };
        const Step steps[] = {
            { "same key", 0, { 0 }, 1 },
            { "another key", 1, { 0, 1 }, 1 },
            { "a key without content", 2, { 0, 1, 2 }, 0 },
            { "back", 0, { 0, 1, 2, 0 }, 1 },
        };
        for (const Step& step : steps) {
            tab.set(step.key);
            settle();
            EXPECT_EQ(built, step.built) << step.name;
            EXPECT_EQ(children_of(holder).size(), step.children) << step.name;
        }
    }

    TEST_F(Conditional, ASwitchWithoutContentShowsAnEmptyHolderAndBuildsWithoutDisposingOnTheFirstKey)
    {
        Signal<std::optional<uint32_t>> page = Signal<std::optional<uint32_t>>::create(std::nullopt);
        std::vector<uint32_t> built;
        NodeId holder = build_piece(boxed(Switch([page] { return page.get(); },
                                        [&](const std::optional<uint32_t>& key) {
                                            built.push_back(*key);
                                            return content("page " + std::to_string(*key))();
                                        })),
            root());
        EXPECT_TRUE(children_of(holder).empty());
        EXPECT_TRUE(built.empty()) << "no content for the absent key";

        struct Step {
            const char* name;
            std::optional<uint32_t> key;
            std::vector<uint32_t> built;
            std::vector<std::string> log;
            size_t children;
        };
        const Step steps[] = {
            { "a first real key builds, disposing nothing", 4u, { 4 }, {}, 1 },
            { "the same key does nothing", 4u, { 4 }, {}, 1 },
            { "another key disposes the old scope before its nodes go", 5u, { 4, 5 },
                { "cleanup page 4 before removal" }, 1 },
            { "no content disposes and removes, building nothing", std::nullopt, { 4, 5 },
                { "cleanup page 5 before removal" }, 0 },
            { "absent again does nothing", std::nullopt, { 4, 5 }, {}, 0 },
        };
        for (const Step& step : steps) {
            log.clear();
            page.set(step.key);
            settle();
            EXPECT_EQ(built, step.built) << step.name;
            EXPECT_EQ(log, step.log) << step.name;
            EXPECT_EQ(children_of(holder).size(), step.children) << step.name;
        }
    }

    TEST_F(Conditional, SwitchKeysCompareByValueIdentityOrNeverForANaN)
    {
        // A one-byte choice with 255 for no content.
        {
            Signal<uint8_t> choice = Signal<uint8_t>::create(255);
            int builds = 0;
            NodeId holder = build_piece(boxed(Switch([choice] { return choice.get(); },
                                            [&](const uint8_t&) {
                                                ++builds;
                                                return leaf_piece("zub.label");
                                            })),
                root());
            EXPECT_EQ(builds, 0);
            for (uint8_t value : { 1, 1, 2, 255 }) {
                choice.set(value);
                settle();
            }
            EXPECT_EQ(builds, 2) << "1 and 2; the repeated 1 and the 255 build nothing";
            EXPECT_TRUE(children_of(holder).empty());
        }
        // A list of (text, optional text) pairs: a new list equal element by element is the same key.
        {
            using Pairs = std::optional<std::vector<std::pair<std::string, std::optional<std::string>>>>;
            Signal<Pairs> list = Signal<Pairs>::create(Pairs { { { "a", std::nullopt } } });
            int builds = 0;
            build_piece(boxed(Switch([list] { return list.get(); },
                            [&](const Pairs&) {
                                ++builds;
                                return leaf_piece("zub.label");
                            })),
                root());
            list.set(Pairs { { { "a", std::nullopt } } });
            settle();
            EXPECT_EQ(builds, 1) << "an equal new list does not rebuild";
            list.set(Pairs { { { "a", "" } } });
            settle();
            EXPECT_EQ(builds, 2) << "an empty text differs from none";
        }
        // A shared object: identity, not contents.
        {
            auto first = std::make_shared<const int>(1);
            Signal<std::shared_ptr<const int>> shared = Signal<std::shared_ptr<const int>>::create(first);
            int builds = 0;
            build_piece(boxed(Switch([shared] { return shared.get(); },
                            [&](const std::shared_ptr<const int>&) {
                                ++builds;
                                return leaf_piece("zub.label");
                            })),
                root());
            shared.set(first);
            settle();
            EXPECT_EQ(builds, 1) << "the same object";
            shared.set(std::make_shared<const int>(1));
            settle();
            EXPECT_EQ(builds, 2) << "an equal but different object";
        }
        // A choice with a number: a NaN makes every run a change.
        {
            struct Sized {
                uint8_t choice;
                double size;
                bool operator==(const Sized&) const = default;
            };
            Signal<Sized> key = Signal<Sized>::create({ 0, std::nan("") });
            Signal<int> poke = Signal<int>::create(0);
            int builds = 0;
            build_piece(boxed(Switch(
                            [key, poke] {
                                poke.get();
                                return key.get();
                            },
                            [&](const Sized&) {
                                ++builds;
                                return leaf_piece("zub.label");
                            })),
                root());
            for (int i = 1; i <= 3; ++i) {
                poke.set(i);
                settle();
            }
            EXPECT_EQ(builds, 4) << "the build and every run";
            key.set({ 0, 2.0 });
            settle();
            poke.set(9);
            settle();
            EXPECT_EQ(builds, 5) << "a number key rebuilds once when it changes";
        }
    }

    // The key types the application's switches use: a presence-only condition, plain and paired
    // numbers, and composites of small fields, one with an optional flag. Each step is (builds so
    // far, content shown).
    TEST_F(Conditional, EachKeyTypeRebuildsExactlyWhenItsValueChanges)
    {
        using Steps = std::vector<std::pair<int, bool>>;
        using Condition = std::optional<std::monostate>;
        Condition present { std::in_place };
        EXPECT_EQ(builds_over<Condition>({ present, present, std::nullopt, std::nullopt, present }),
            (Steps { { 1, true }, { 1, true }, { 1, false }, { 1, false }, { 2, true } }))
            << "a condition: all present keys are one key; absent removes, present builds once";
        EXPECT_EQ(builds_over<Condition>({ std::nullopt, present }), (Steps { { 0, false }, { 1, true } }));

        EXPECT_EQ(builds_over<uint32_t>({ 7, 7, 8, 0 }),
            (Steps { { 1, true }, { 1, true }, { 2, true }, { 3, true } }))
            << "a 32-bit number: zero is a key like any other";
        EXPECT_EQ(builds_over<uint64_t>({ UINT64_MAX, UINT64_MAX, 1 }),
            (Steps { { 1, true }, { 1, true }, { 2, true } }));

        using Pair = std::pair<uint64_t, uint64_t>;
        EXPECT_EQ(builds_over<Pair>({ { 1, 2 }, { 1, 2 }, { 1, 3 }, { 2, 3 }, { 3, 2 } }),
            (Steps { { 1, true }, { 1, true }, { 2, true }, { 3, true }, { 4, true } }))
            << "a pair: field by field, in order";

        struct Placement {
            bool flag;
            uint8_t first;
            uint8_t second;
            bool operator==(const Placement&) const = default;
        };
        EXPECT_EQ(builds_over<Placement>({ { true, 1, 2 }, { true, 1, 2 }, { true, 2, 1 }, { false, 2, 1 } }),
            (Steps { { 1, true }, { 1, true }, { 2, true }, { 3, true } }));

        struct Composite {
            uint8_t choice;
            uint8_t detail;
            std::optional<bool> flag;
            bool operator==(const Composite&) const = default;
        };
        EXPECT_EQ(builds_over<Composite>({ { 1, 0, std::nullopt }, { 1, 0, std::nullopt }, { 1, 0, false },
                      { 1, 0, false }, { 1, 0, true }, { 1, 0, std::nullopt } }),
            (Steps { { 1, true }, { 1, true }, { 2, true }, { 2, true }, { 3, true }, { 4, true } }))
            << "two absent flags are equal; an absent flag differs from false";
    }

}
}
