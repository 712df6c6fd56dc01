#include <zub/core/automation/conformance.hpp>
#include <zub/reactive/panic.hpp>

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <zub/testing/fresh_thread.hpp>

using namespace zub::core;

namespace {

TestDescriptor describe_plain(const ConformanceTest&) { return { "set by describe" }; }
TestDescriptor describe_other(const ConformanceTest&) { return {}; }
TestDescriptor describe_third(const ConformanceTest&) { return {}; }

// The only entry of this binary's TESTS.
const ConformanceTestRegistration probe { { "zub_core::tests::host_state_probe", describe_plain } };

// Runs the body on a new thread, whose host state starts empty.
using zub::testing::on_fresh_thread;

std::vector<std::string> names(const std::vector<TestDescriptor>& descriptors)
{
    std::vector<std::string> out;
    for (const TestDescriptor& d : descriptors)
        out.push_back(d.name);
    return out;
}

TEST(Conformance, TestNames)
{
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        { "zub_menu::tests::menu_bar_roles", "menu-bar-roles" },
        { "a::b::open-menu", "open-menu" },
        { "  whole_path  ", "whole-path" },
        { "pkg:: spaced_name\t", "spaced-name" },
        { "pkg::\xE3\x80\x80wide\xC2\xA0", "wide" },
        { "pkg::", "" },
        { "single:colon_kept", "single:colon-kept" },
        { "a:::b", "b" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(conformance_test_name(c.path), c.name) << c.path;
}

TEST(Conformance, DuplicateNames)
{
    struct Case {
        const char* name;
        std::vector<ConformanceTest> table;
        std::optional<std::string> message;
    } cases[] = {
        { "empty", {}, std::nullopt },
        { "distinct", { { "a::one", describe_plain }, { "b::two", describe_other } }, std::nullopt },
        { "underscore_and_dash_collide",
            { { "zub_menu::open_menu", describe_plain }, { "zub_toolbar::open-menu", describe_other } },
            "duplicate conformance test name open-menu; rename one before running" },
        { "trimmed_whole_paths_collide", { { " solo", describe_plain }, { "solo ", describe_other } },
            "duplicate conformance test name solo; rename one before running" },
        { "first_duplicate_in_table_order",
            { { "x::b_b", describe_plain }, { "y::a", describe_other }, { "z::a", describe_third },
                { "w::b-b", describe_plain } },
            "duplicate conformance test name a; rename one before running" },
    };
    for (const Case& c : cases) {
        auto checked = check_conformance_names(c.table);
        if (c.message) {
            ASSERT_TRUE(checked.is_err()) << c.name;
            EXPECT_EQ(checked.error(), *c.message) << c.name;
        } else {
            EXPECT_TRUE(checked.is_ok()) << c.name;
        }
    }
}

TEST(Conformance, ProgramTableHoldsTheTestOnlyEntry)
{
    ASSERT_EQ(conformance_table().size(), 1u);
    EXPECT_EQ(conformance_table()[0].path, "zub_core::tests::host_state_probe");
    EXPECT_TRUE(check_conformance_names().is_ok());
    on_fresh_thread([] {
        std::vector<TestDescriptor> listed = list_conformance_tests();
        ASSERT_EQ(listed.size(), 1u);
        // The name always comes from the path, whatever describe said.
        EXPECT_EQ(listed[0].name, "host-state-probe");
    });
}

TEST(Conformance, ListingAddsRuntimeTestsOnceAndSortsByName)
{
    on_fresh_thread([] {
        const std::vector<ConformanceTest> table
            = { { "p::zeta", describe_plain }, { "p::alpha_one", describe_other } };
        // Same operation as a table element under another path: listed once, as the table's.
        register_runtime_test({ "runtime::again", describe_plain });
        register_runtime_test({ "runtime::middle", describe_third });
        // The same operation twice at run time: the first one counts.
        register_runtime_test({ "runtime::later_copy", describe_third });
        EXPECT_EQ(names(list_conformance_tests(table)),
            (std::vector<std::string> { "alpha-one", "middle", "zeta" }));
        // Run-time tests are not part of the duplicate check.
        register_runtime_test({ "runtime::zeta", [](const ConformanceTest&) { return TestDescriptor {}; } });
        EXPECT_TRUE(check_conformance_names(table).is_ok());
        EXPECT_EQ(names(list_conformance_tests(table)),
            (std::vector<std::string> { "alpha-one", "middle", "zeta", "zeta" }));
    });
}

TEST(Conformance, BeginAndEndRunTheAfterTestHook)
{
    on_fresh_thread([] {
        EXPECT_FALSE(begin_conformance_test({ "first" }));
        EXPECT_EQ(current_conformance_test()->name, "first");
        end_conformance_test();
        EXPECT_FALSE(current_conformance_test());

        int runs = 0;
        std::optional<std::string> current_seen;
        set_after_test_hook([&] {
            ++runs;
            current_seen = current_conformance_test() ? current_conformance_test()->name : "none";
        });
        set_test_failure("left over");
        EXPECT_TRUE(begin_conformance_test({ "second" }));
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(current_seen, "second");
        EXPECT_EQ(take_test_failure(), std::nullopt) << "begin clears the failure text";
        end_conformance_test();
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(current_seen, "none");

        // A hook may replace itself while it runs.
        set_after_test_hook([&] {
            set_after_test_hook(nullptr);
            ++runs;
        });
        EXPECT_TRUE(begin_conformance_test({ "third" }));
        EXPECT_FALSE(begin_conformance_test({ "fourth" }));
        EXPECT_EQ(runs, 3);
    });
}

TEST(Conformance, FailureTextIsTakenOnce)
{
    on_fresh_thread([] {
        EXPECT_EQ(take_test_failure(), std::nullopt);
        set_test_failure("expected 3 rows");
        EXPECT_EQ(take_test_failure(), "expected 3 rows");
        EXPECT_EQ(take_test_failure(), std::nullopt);
    });
}

TEST(Conformance, Recordings)
{
    on_fresh_thread([] {
        EXPECT_FALSE(record_open_url("https://example.org/"));
        record_announcement("ignored");
        EXPECT_TRUE(recorded_open_urls().empty());
        EXPECT_TRUE(recorded_announcements().empty());

        set_test_recording(true);
        EXPECT_TRUE(recorded_open_urls().empty()) << "just turned on";
        EXPECT_TRUE(record_open_url("https://example.org/a"));
        EXPECT_TRUE(record_open_url("zubapp://settings"));
        record_announcement("Saved");
        EXPECT_EQ(recorded_open_urls(),
            (std::vector<std::string> { "https://example.org/a", "zubapp://settings" }));
        EXPECT_EQ(recorded_announcements(), (std::vector<std::string> { "Saved" }));

        set_test_recording(true);
        EXPECT_TRUE(recorded_open_urls().empty()) << "turning on again starts empty lists";
        record_announcement("x");
        set_test_recording(false);
        EXPECT_TRUE(recorded_open_urls().empty());
        EXPECT_TRUE(recorded_announcements().empty());
        EXPECT_FALSE(record_open_url("https://example.org/b"));
    });
}

TEST(Conformance, PanicMessageText)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* text;
    } cases[] = {
        { "formatted_panic", std::make_exception_ptr(zub::Panic(zub::format("row {} missing", 3))),
            "row 3 missing" },
        { "standard_exception", std::make_exception_ptr(std::runtime_error("boom")), "boom" },
        { "owned_text", std::make_exception_ptr(std::string("owned")), "owned" },
        { "static_text", std::make_exception_ptr(static_cast<const char*>("static")), "static" },
        { "integer_payload", std::make_exception_ptr(42), "a panic with no message" },
        { "no_payload", std::exception_ptr(), "a panic with no message" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(panic_message_text(c.error), c.text) << c.name;
}

TEST(Conformance, TestBodyIsTheDescriptorsOwnOrCompletesAtOnce)
{
    // A body that needs two polls and counts them.
    struct TwoPolls {
        std::shared_ptr<int> polls;
        bool poll(const zub::Waker&) { return ++*polls >= 2; }
    };
    auto polls = std::make_shared<int>(0);
    TestDescriptor with_body { "with-body", [polls](std::shared_ptr<TestDriver> driver) {
                                  EXPECT_EQ(driver, nullptr);
                                  return box_future(TwoPolls { polls });
                              } };
    TestDescriptor without_body { "without-body" };
    TestDescriptor empty_factory { "empty-factory",
        [](std::shared_ptr<TestDriver>) { return std::unique_ptr<BoxedFuture>(); } };
    zub::Waker waker;

    std::unique_ptr<BoxedFuture> own = test_body(with_body);
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->poll(waker));
    EXPECT_TRUE(own->poll(waker));
    EXPECT_EQ(*polls, 2) << "the descriptor's body was the one polled";

    for (const TestDescriptor* d : { &without_body, &empty_factory }) {
        std::unique_ptr<BoxedFuture> ready = test_body(*d);
        ASSERT_TRUE(ready) << d->name;
        EXPECT_TRUE(ready->poll(waker)) << d->name << ": completes at its first poll";
    }
}

}
