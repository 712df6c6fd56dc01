#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zub/pieces/nav_link.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_props.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces {

// The items of the link tests: tab names; the empty name is "nothing selected".
struct LinkTab {
    std::string name;
    bool operator==(const LinkTab&) const = default;
};
template <> struct SidebarItemTraits<LinkTab> {
    static std::string key(const LinkTab& tab) { return tab.name; }
    static std::optional<LinkTab> none() { return LinkTab {}; }
};

namespace testing {
    namespace {

        using zub::core::Size;
        using zub::reactive::Signal;
        using Entries = std::vector<NavLinkEntry<LinkTab>>;

        class NavLinks : public PieceTest {
        protected:
            void SetUp() override
            {
                PieceTest::SetUp();
                toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                    if (const auto* image = props.get<zub::spec::ImageProps>())
                        symbols[widget.node_key] = image->source.name;
                };
            }
            // The live images under the node, in tree order.
            std::vector<NodeId> images(NodeId node)
            {
                std::vector<NodeId> out;
                for (NodeId child : tree->node(node)->children) {
                    if (tree->node(child)->kind == "zub.image")
                        out.push_back(child);
                    for (NodeId below : images(child))
                        out.push_back(below);
                }
                return out;
            }
            // The symbol of each live image under the node, with the size of the frame around it.
            std::vector<std::string> shown(NodeId node)
            {
                std::vector<std::string> out;
                for (NodeId image : images(node)) {
                    Size frame = tree->measure_node(tree->node(image)->parent, {});
                    out.push_back(symbols[image.key()] + " " + std::to_string(int(frame.width)) + "x"
                        + std::to_string(int(frame.height)));
                }
                return out;
            }
            NodeId build(BoxedPiece piece)
            {
                NodeId node = build_piece(std::move(piece), root());
                zub::reactive::drain_effects();
                return node;
            }
            std::map<uint64_t, std::string> symbols;
        };

        TEST_F(NavLinks, ALinkWithoutAValueShowsNothingWhateverIsSelected)
        {
            Signal<LinkTab> selection = Signal<LinkTab>::create(LinkTab { "a" });
            NodeId link = build(NavLink<LinkTab>::from_value(selection, nullptr));
            EXPECT_TRUE(shown(link).empty());
            selection.set(LinkTab { "b" });
            zub::reactive::drain_effects();
            EXPECT_TRUE(shown(link).empty());
        }

        TEST_F(NavLinks, TheMarkFollowsTheEntryOfTheSelectedItemAndItsFlag)
        {
            Signal<LinkTab> selection = Signal<LinkTab>::create(LinkTab {});
            Signal<Entries> entries
                = Signal<Entries>::create(Entries { { LinkTab { "a" }, 1 }, { LinkTab { "b" }, 0 } });
            auto calls = std::make_shared<int>(0);
            NavLink<LinkTab>::Value value
                = std::make_shared<const std::function<Entries()>>([entries, calls] {
                      ++*calls;
                      return entries.get();
                  });
            NodeId link = build(NavLink<LinkTab>::from_value(selection, value));
            EXPECT_TRUE(shown(link).empty()) << "nothing selected";
            EXPECT_EQ(*calls, 0) << "without a selection the value is not asked";

            struct Step {
                const char* name;
                std::function<void()> change;
                std::vector<std::string> expected;
            };
            const std::string check = "Check 20x20";
            const std::string arrow = "Forward 20x20";
            for (const Step& step : std::vector<Step> {
                     { "an entry with flag 1", [&] { selection.set(LinkTab { "a" }); }, { check } },
                     { "an entry with flag 0", [&] { selection.set(LinkTab { "b" }); }, { arrow } },
                     { "no entry", [&] { selection.set(LinkTab { "c" }); }, {} },
                     { "the entry comes",
                         [&] {
                             entries.set(Entries { { LinkTab { "c" }, 2 } });
                         },
                         { arrow } },
                     { "its flag turns 1",
                         [&] {
                             entries.set(Entries { { LinkTab { "c" }, 1 } });
                         },
                         { check } },
                     { "a key that only starts alike",
                         [&] {
                             entries.set(Entries { { LinkTab { "cc" }, 1 }, { LinkTab { "" }, 1 } });
                         },
                         {} },
                     { "the entry is back",
                         [&] {
                             entries.set(Entries { { LinkTab { "c" }, 1 } });
                         },
                         { check } },
                     { "nothing selected again", [&] { selection.set(LinkTab {}); }, {} },
                 }) {
                step.change();
                zub::reactive::drain_effects();
                EXPECT_EQ(shown(link), step.expected) << step.name;
            }
        }

        TEST_F(NavLinks, AFlagThatStaysOnTheSameSideKeepsTheMarkItShows)
        {
            Signal<LinkTab> selection = Signal<LinkTab>::create(LinkTab { "a" });
            Signal<Entries> entries = Signal<Entries>::create(Entries { { LinkTab { "a" }, 0 } });
            NodeId link = build(NavLink<LinkTab>::from_value(selection,
                std::make_shared<const std::function<Entries()>>([entries] { return entries.get(); })));
            std::vector<NodeId> before = images(link);
            ASSERT_EQ(before.size(), 1u);
            entries.set(Entries { { LinkTab { "a" }, 7 }, { LinkTab { "b" }, 1 } });
            zub::reactive::drain_effects();
            EXPECT_EQ(shown(link), std::vector<std::string> { "Forward 20x20" });
            EXPECT_EQ(images(link), before) << "flags 0 and 7 show the same mark: not rebuilt";
        }

    }
}
}
