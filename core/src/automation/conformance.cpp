#include <zub/core/automation/conformance.hpp>

#include "text/text_scan.hpp"

#include <algorithm>
#include <memory>
#include <set>

#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core {

namespace {

    constinit const ConformanceTestRegistration* registered_head = nullptr;

    // The host state of one UI thread. Every operation touches it only for one read or change, and
    // the after-test hook runs with nothing of it held.
    struct HostState {
        std::vector<ConformanceTest> runtime_tests;
        std::optional<TestDescriptor> current;
        std::optional<std::string> failure;
        std::optional<std::vector<std::string>> opened_urls;
        std::optional<std::vector<std::string>> announcements;
        std::shared_ptr<const std::function<void()>> after_test_hook;
    };

    HostState& host()
    {
        thread_local HostState state;
        return state;
    }

    bool run_after_test_hook()
    {
        std::shared_ptr<const std::function<void()>> hook = host().after_test_hook;
        if (!hook)
            return false;
        (*hook)();
        return true;
    }

}

ConformanceTestRegistration::ConformanceTestRegistration(const ConformanceTest& test) noexcept
    : m_test(test)
    , m_next(registered_head)
{
    registered_head = this;
}

std::span<const ConformanceTest> conformance_table()
{
    static const std::vector<ConformanceTest> table = [] {
        std::vector<ConformanceTest> all;
        for (const ConformanceTestRegistration* r = registered_head; r; r = r->next())
            all.push_back(r->test());
        std::stable_sort(
            all.begin(), all.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
        return all;
    }();
    return table;
}

std::string conformance_test_name(std::string_view path)
{
    size_t separator = path.rfind("::");
    std::string_view segment = separator == std::string_view::npos ? path : path.substr(separator + 2);
    std::string name(text::trim_unicode_whitespace(segment));
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

zub::Result<void, std::string> check_conformance_names(std::span<const ConformanceTest> table)
{
    std::set<std::string> seen;
    for (const ConformanceTest& test : table) {
        std::string name = conformance_test_name(test.path);
        if (!seen.insert(name).second)
            return zub::Err { "duplicate conformance test name " + name + "; rename one before running" };
    }
    return {};
}

zub::Result<void, std::string> check_conformance_names()
{
    return check_conformance_names(conformance_table());
}

std::vector<TestDescriptor> list_conformance_tests(std::span<const ConformanceTest> table)
{
    std::vector<ConformanceTest> tests(table.begin(), table.end());
    // A copy, so that a describe operation may register further tests without disturbing the walk.
    std::vector<ConformanceTest> runtime = host().runtime_tests;
    for (const ConformanceTest& test : runtime) {
        bool listed = std::any_of(tests.begin(), tests.end(),
            [&](const ConformanceTest& t) { return t.describe == test.describe; });
        if (!listed)
            tests.push_back(test);
    }
    std::vector<TestDescriptor> descriptors;
    descriptors.reserve(tests.size());
    for (const ConformanceTest& test : tests) {
        TestDescriptor descriptor = test.describe ? test.describe(test) : TestDescriptor {};
        descriptor.name = conformance_test_name(test.path);
        descriptors.push_back(std::move(descriptor));
    }
    std::stable_sort(descriptors.begin(), descriptors.end(),
        [](const TestDescriptor& a, const TestDescriptor& b) { return a.name < b.name; });
    return descriptors;
}

std::vector<TestDescriptor> list_conformance_tests() { return list_conformance_tests(conformance_table()); }

void register_runtime_test(const ConformanceTest& test) { host().runtime_tests.push_back(test); }

void clear_runtime_tests() { host().runtime_tests.clear(); }

bool begin_conformance_test(TestDescriptor test)
{
    host().current = std::move(test);
    host().failure.reset();
    return run_after_test_hook();
}

void end_conformance_test()
{
    host().current.reset();
    run_after_test_hook();
}

std::optional<TestDescriptor> current_conformance_test() { return host().current; }

void set_after_test_hook(std::function<void()> hook)
{
    host().after_test_hook = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
}

void set_test_failure(std::string text) { host().failure = std::move(text); }

std::optional<std::string> take_test_failure()
{
    std::optional<std::string> failure = std::move(host().failure);
    host().failure.reset();
    return failure;
}

void set_test_recording(bool on)
{
    HostState& state = host();
    if (on) {
        state.opened_urls.emplace();
        state.announcements.emplace();
    } else {
        state.opened_urls.reset();
        state.announcements.reset();
    }
}

std::vector<std::string> recorded_open_urls()
{
    return host().opened_urls.value_or(std::vector<std::string> {});
}

std::vector<std::string> recorded_announcements()
{
    return host().announcements.value_or(std::vector<std::string> {});
}

bool record_open_url(std::string_view url)
{
    HostState& state = host();
    if (!state.opened_urls)
        return false;
    state.opened_urls->emplace_back(url);
    return true;
}

void record_announcement(std::string_view text)
{
    HostState& state = host();
    if (state.announcements)
        state.announcements->emplace_back(text);
}

std::unique_ptr<BoxedFuture> test_body(const TestDescriptor& test, std::shared_ptr<TestDriver> driver)
{
    if (test.body)
        if (std::unique_ptr<BoxedFuture> body = test.body(std::move(driver)))
            return body;
    struct Ready {
        bool poll(const Waker&) { return true; }
    };
    return box_future(Ready {});
}

void announce(std::string_view text, Politeness politeness)
{
    record_announcement(text);
    with_tree([&](NativeTree& tree) { tree.announce(text, politeness); });
}

std::string panic_message_text(const std::exception_ptr& error)
{
    return zub::panic_message(error, "a panic with no message");
}

}
