#pragma once

// Conformance tests: checks that drive the running application through the automation agent. A
// package declares one with a static registration object; all of them form the table `TESTS`:
//
//     static const zub::core::ConformanceTestRegistration menu_roles {
//         { "zub_menu::tests::menu_bar_roles", describe_menu_bar_roles } };
//
// The core gives the runner the listing and the duplicate-name check, and keeps the per-thread host
// state through which a running test observes side effects (opened URLs, announcements) instead of
// performing them.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/environment/politeness.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/reactive/result.hpp>

namespace zub::core {

// The handle through which a running test drives the application; the runner owns its type.
class TestDriver {
public:
    virtual ~TestDriver() = default;
};

// A further support check of a test: a name for the skip reason and the level it answers.
struct FeatureCheck {
    std::string name;
    std::function<Support()> check;
};

// The runner's description of one test. The core sets and reads only the name and hands out the
// body.
struct TestDescriptor {
    std::string name {};
    // Makes the test's asynchronous body, polled as a UI task, for the driver of this run of the
    // test; none for a test without one.
    std::function<std::unique_ptr<BoxedFuture>(std::shared_ptr<TestDriver> driver)> body {};
    // A test that needs no test host (no window of its own).
    bool headless { false };
    // What the test proves, in declaration order; "kind:{node kind}" names a kind whose renderer
    // the test exercises.
    std::vector<std::string> proves {};
    // The capabilities the test needs; a run skips it when the backend lacks one.
    std::vector<Cap> needs {};
    std::vector<FeatureCheck> feature_checks {};
    // The test's own time limit in seconds.
    std::optional<double> timeout_secs {};
    // Screenshots taken once the page is shown, before the body runs.
    std::vector<std::string> initial_shots {};
};

// The descriptor's asynchronous body, or a body that completes at its first poll.
std::unique_ptr<BoxedFuture> test_body(
    const TestDescriptor& test, std::shared_ptr<TestDriver> driver = nullptr);

struct ConformanceTest {
    // The full path of the test, segments separated by "::".
    std::string_view path;
    // Produces the test's descriptor. Two elements with the same operation are the same test.
    TestDescriptor (*describe)(const ConformanceTest& test) { nullptr };
};

class ConformanceTestRegistration {
public:
    explicit ConformanceTestRegistration(const ConformanceTest& test) noexcept;
    ConformanceTestRegistration(const ConformanceTestRegistration&) = delete;
    ConformanceTestRegistration& operator=(const ConformanceTestRegistration&) = delete;

    const ConformanceTest& test() const { return m_test; }
    const ConformanceTestRegistration* next() const { return m_next; }

private:
    ConformanceTest m_test;
    const ConformanceTestRegistration* m_next;
};

// The program's `TESTS`, in table order (sorted by path, so that the order is the same in every
// build). Collected on first use.
std::span<const ConformanceTest> conformance_table();

// The last "::" segment of the path, trimmed of white space, every '_' replaced by '-':
// "zub_menu::tests::menu_bar_roles" gives "menu-bar-roles".
std::string conformance_test_name(std::string_view path);

// Success, or "duplicate conformance test name {name}; rename one before running" for the first
// element whose name equals that of an earlier element. Run-time tests are not checked.
zub::Result<void, std::string> check_conformance_names(std::span<const ConformanceTest> table);
zub::Result<void, std::string> check_conformance_names();

// The descriptors of the table's tests and of the run-time tests whose describe operation is not
// already listed, each named by conformance_test_name, sorted by name (stable).
std::vector<TestDescriptor> list_conformance_tests(std::span<const ConformanceTest> table);
std::vector<TestDescriptor> list_conformance_tests();

// Host state of the calling (UI) thread.
void register_runtime_test(const ConformanceTest& test);
// Forgets every test registered at run time on this thread.
void clear_runtime_tests();

// Stores the current test and clears the failure text, then runs the after-test hook when one is
// set; answers whether one was set.
bool begin_conformance_test(TestDescriptor test);
// Clears the current test, then runs the after-test hook when one is set.
void end_conformance_test();
std::optional<TestDescriptor> current_conformance_test();

void set_after_test_hook(std::function<void()> hook);

void set_test_failure(std::string text);
// The failure text, leaving none.
std::optional<std::string> take_test_failure();

// On: both recordings become empty lists; off: both are dropped.
void set_test_recording(bool on);
// Copies of the recordings; empty when not recording.
std::vector<std::string> recorded_open_urls();
std::vector<std::string> recorded_announcements();
// Called by the open-URL operation: records the URL and answers true (do not open it) while
// recording; answers false otherwise.
bool record_open_url(std::string_view url);
// Called by the announcement operation, which still makes the announcement.
void record_announcement(std::string_view text);
// Speaks the text to assistive technology (politeness 0 polite, 1 assertive); while recording it
// is recorded as well.
void announce(std::string_view text, Politeness politeness = Politeness::Polite);

// The text a panic carried (a zub::Panic, a standard exception, or a thrown string), else
// "a panic with no message".
std::string panic_message_text(const std::exception_ptr& error);

}
