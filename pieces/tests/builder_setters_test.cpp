// The builders' closure setters: a second call replaces the first closure and releases it at once,
// the closure set last runs once per event (a handler) or once per change of what it reads (a
// computed value) and never once the scope it was built in is gone. A computed value's closure is
// released with that scope, a handler's (dormant by then) with its node; an unbuilt builder
// releases its closure when dropped.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/runtime/native_event.hpp>
#include <zub/pieces/color_picker.hpp>
#include <zub/pieces/image.hpp>
#include <zub/pieces/inputs.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/picker.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;
    using zub::spec::Color;

    // Two counting closures' shared counters, and what the builder held of the first one.
    struct Probe {
        std::shared_ptr<int> first = std::make_shared<int>(0);
        std::shared_ptr<int> second = std::make_shared<int>(0);
        Signal<int> source = Signal<int>::create(0);
        long first_held_once_set { 0 };
        long first_held_once_replaced { 0 };
        void first_set() { first_held_once_set = first.use_count(); }
        void replaced() { first_held_once_replaced = first.use_count(); }
    };

    struct Case {
        const char* name;
        // Sets the field twice, calling first_set and replaced after each call.
        std::function<BoxedPiece(Probe&)> make;
        // The event that runs a handler once; none for a computed value (the test changes the
        // source it reads).
        std::optional<NativeEvent> event;
        // A value read once at the build, untracked, and let go: a change runs nothing.
        bool read_once { false };
    };

    // A computed value: reads the probe's source, counts its call.
    template <class T> ValueSource<T> computed(const std::shared_ptr<int>& calls, Signal<int> source, T value)
    {
        return ValueSource<T>::dynamic([calls, source, value] {
            ++*calls;
            source.get();
            return value;
        });
    }

    template <class P, class Set> BoxedPiece twice(Probe& probe, P piece, Set set)
    {
        P once = set(std::move(piece), probe.first);
        probe.first_set();
        P again = set(std::move(once), probe.second);
        probe.replaced();
        return boxed(std::move(again));
    }

    std::vector<Case> cases()
    {
        std::optional<NativeEvent> tap = NativeEvent::tap();
        std::optional<NativeEvent> computed_only;
        auto flag = [] { return Signal<bool>::create(false); };
        return {
            { "button action",
                [](Probe& p) {
                    return twice(p, button("Go"), [](Button b, std::shared_ptr<int> calls) {
                        return std::move(b).action([calls] { ++*calls; });
                    });
                },
                tap },
            { "button enabled",
                [](Probe& p) {
                    return twice(p, button("Go"), [&p](Button b, std::shared_ptr<int> calls) {
                        return std::move(b).enabled(computed(calls, p.source, true));
                    });
                },
                computed_only },
            { "button tint",
                [](Probe& p) {
                    return twice(p, button("Go").tint(Color::rgba(1, 0, 0)),
                        [&p](Button b, std::shared_ptr<int> calls) {
                            return std::move(b).tint(computed(calls, p.source, Color::rgba(0, 0, 1)));
                        });
                },
                computed_only },
            { "button symbol",
                [](Probe& p) {
                    return twice(p, button("Go").symbol(zub::spec::ButtonIcon(std::string("document-save"))),
                        [&p](Button b, std::shared_ptr<int> calls) {
                            return std::move(b).symbol(
                                computed(calls, p.source, zub::spec::ButtonIcon(uint8_t(37))));
                        });
                },
                computed_only },
            { "label colour",
                [](Probe& p) {
                    return twice(p, label("Aa"), [&p](Label l, std::shared_ptr<int> calls) {
                        return std::move(l).color(computed(calls, p.source, Color::rgba(0, 0, 1)));
                    });
                },
                computed_only },
            { "label line limit",
                [](Probe& p) {
                    return twice(p, label("Aa"), [&p](Label l, std::shared_ptr<int> calls) {
                        return std::move(l).line_limit(computed(calls, p.source, int32_t(2)));
                    });
                },
                computed_only },
            { "label truncation",
                [](Probe& p) {
                    return twice(p, label("Aa"), [&p](Label l, std::shared_ptr<int> calls) {
                        return std::move(l).truncation(computed(calls, p.source, uint8_t(1)));
                    });
                },
                computed_only },
            { "label letter spacing",
                [](Probe& p) {
                    return twice(p, label("Aa"), [&p](Label l, std::shared_ptr<int> calls) {
                        return std::move(l).tracking(computed(calls, p.source, 0.1));
                    });
                },
                computed_only },
            { "label line spacing",
                [](Probe& p) {
                    return twice(p, label("Aa"), [&p](Label l, std::shared_ptr<int> calls) {
                        return std::move(l).line_height(computed(calls, p.source, 1.5));
                    });
                },
                computed_only },
            { "label link handler",
                [](Probe& p) {
                    return twice(p, label("Read").link("#about"), [](Label l, std::shared_ptr<int> calls) {
                        return std::move(l).on_link([calls](const std::string&) { ++*calls; });
                    });
                },
                NativeEvent::tap_at(1, 1) },
            { "label link handler, empty target (still a link label)",
                [](Probe& p) {
                    return twice(p, label("Read").link(""), [](Label l, std::shared_ptr<int> calls) {
                        return std::move(l).on_link([calls](const std::string& target) {
                            if (target.empty())
                                ++*calls;
                        });
                    });
                },
                NativeEvent::tap_at(1, 1) },
            { "label selection handler",
                [](Probe& p) {
                    return twice(p, label("abc"), [](Label l, std::shared_ptr<int> calls) {
                        return std::move(l).on_select([calls](const TextSelection&) { ++*calls; });
                    });
                },
                NativeEvent { zub::core::EventKind::TextSelection, zub::core::payload::Range { 0, 1 } } },
            { "field submit",
                [](Probe& p) {
                    auto field = text_field(Signal<std::string>::create(""));
                    return twice(p, std::move(field), [](decltype(field) f, std::shared_ptr<int> calls) {
                        return std::move(f).on_submit([calls] { ++*calls; });
                    });
                },
                NativeEvent::submitted() },
            { "field secure",
                [](Probe& p) {
                    auto field = text_field(Signal<std::string>::create(""));
                    return twice(p, std::move(field), [&p](decltype(field) f, std::shared_ptr<int> calls) {
                        return std::move(f).secure(computed(calls, p.source, true));
                    });
                },
                computed_only },
            { "field read only",
                [](Probe& p) {
                    auto field = text_field(Signal<std::string>::create(""));
                    return twice(p, std::move(field), [&p](decltype(field) f, std::shared_ptr<int> calls) {
                        return std::move(f).read_only(computed(calls, p.source, true));
                    });
                },
                computed_only },
            { "toggle enabled",
                [flag](Probe& p) {
                    return twice(p, Toggle(flag()), [&p](Toggle t, std::shared_ptr<int> calls) {
                        return std::move(t).enabled(computed(calls, p.source, true));
                    });
                },
                computed_only },
            { "slider enabled",
                [](Probe& p) {
                    return twice(p, Slider(Signal<double>::create(0.5), 0.0, 1.0),
                        [&p](Slider s, std::shared_ptr<int> calls) {
                            return std::move(s).enabled(computed(calls, p.source, true));
                        });
                },
                computed_only },
            { "picker enabled",
                [](Probe& p) {
                    std::vector<PickerOption<uint8_t>> options { { 0, TextSource("One") },
                        { 1, TextSource("Two") } };
                    auto picker = Picker<uint8_t>(std::move(options), Signal<uint8_t>::create(0));
                    return twice(p, std::move(picker), [&p](Picker<uint8_t> k, std::shared_ptr<int> calls) {
                        return std::move(k).enabled(computed(calls, p.source, true));
                    });
                },
                computed_only },
            { "symbol tint",
                [](Probe& p) {
                    return twice(p, symbol_image(std::string("star")).tint(Color::rgba(1, 0, 0)),
                        [&p](SymbolImage image, std::shared_ptr<int> calls) {
                            return std::move(image).tint(computed(calls, p.source, Color::rgba(0, 0, 1)));
                        });
                },
                computed_only },
            { "field placeholder (follows what it reads)",
                [](Probe& p) {
                    auto field = text_field(Signal<std::string>::create(""));
                    return twice(p, std::move(field), [&p](decltype(field) f, std::shared_ptr<int> calls) {
                        return std::move(f).placeholder(computed(calls, p.source, std::string("Name")));
                    });
                },
                computed_only },
            { "colour picker label (read once at the build)",
                [](Probe& p) {
                    return twice(p, ColorPicker(Signal<zub::core::Color>::create({ 1, 0, 0, 1 })),
                        [&p](ColorPicker picker, std::shared_ptr<int> calls) {
                            return std::move(picker).label(computed(calls, p.source, std::string("Tint")));
                        });
                },
                computed_only, true },
            { "search field placeholder (read once at the build)",
                [](Probe& p) {
                    return twice(p, SearchField(Signal<std::string>::create("")),
                        [&p](SearchField field, std::shared_ptr<int> calls) {
                            return std::move(field).placeholder(
                                computed(calls, p.source, std::string("Search")));
                        });
                },
                computed_only, true },
        };
    }

    class BuilderSetters : public PieceTest { };

    TEST_F(BuilderSetters, TheSecondClosureReplacesTheFirstAndRunsOncePerOccasion)
    {
        for (const Case& c : cases()) {
            SCOPED_TRACE(c.name);
            Probe probe;
            ScopeKey page = Scope::new_child();
            BoxedPiece piece = c.make(probe);
            EXPECT_EQ(probe.first_held_once_set, 2) << "the builder holds the first closure";
            EXPECT_EQ(probe.first_held_once_replaced, 1) << "the second call released it";
            NodeId node = build_in_scope(page, std::move(piece), root());
            zub::reactive::drain_effects();
            int after_build = *probe.second;
            if (c.read_once) {
                EXPECT_EQ(after_build, 1) << "read once at the build";
                EXPECT_EQ(probe.second.use_count(), 1) << "and let go";
            }
            if (c.event)
                post(node, *c.event);
            probe.source.set(1);
            zub::reactive::drain_effects();
            EXPECT_EQ(*probe.first, 0) << "the replaced closure never runs";
            EXPECT_EQ(*probe.second, after_build + (c.read_once ? 0 : 1))
                << "one run per event or per change, never two";
            if (!c.read_once) {
                EXPECT_GT(probe.second.use_count(), 1) << "the built piece keeps its closure";
            }
            Scope::dispose(page);
            if (!c.event) {
                EXPECT_EQ(probe.second.use_count(), 1) << "a computed value goes with its scope";
            }
            if (c.event)
                post(node, *c.event);
            probe.source.set(2);
            zub::reactive::drain_effects();
            EXPECT_EQ(*probe.second, after_build + (c.read_once ? 0 : 1)) << "nothing runs after the scope";
            tree->remove_subtree(node);
            EXPECT_EQ(probe.second.use_count(), 1) << "a handler goes with its node";
        }
    }

    TEST_F(BuilderSetters, ADroppedBuilderReleasesItsClosureUnrun)
    {
        for (const Case& c : cases()) {
            SCOPED_TRACE(c.name);
            Probe probe;
            {
                BoxedPiece piece = c.make(probe);
                EXPECT_EQ(probe.second.use_count(), 2);
            }
            EXPECT_EQ(probe.second.use_count(), 1);
            EXPECT_EQ(*probe.first + *probe.second, 0);
        }
    }

}
}
