#pragma once

// A scroll clock the test moves by hand: timeouts run when the test advances past their time,
// idle callbacks when it lets the loop go idle. Installed for the trackers created while it lives.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <zub/gtk/containers/scroll_phases.hpp>

namespace zub::gtk::test {

class FakeScrollClock final : public ScrollClock {
public:
    int64_t now_us() override { return m_now; }
    uint64_t start_timeout(uint32_t ms, std::function<void()> fire) override
    {
        m_sources.push_back({ m_next, m_now + int64_t(ms) * 1000, false, std::move(fire) });
        return m_next++;
    }
    uint64_t start_idle(std::function<void()> run) override
    {
        m_sources.push_back({ m_next, m_now, true, std::move(run) });
        return m_next++;
    }
    void cancel(uint64_t id) override
    {
        std::erase_if(m_sources, [&](const Source& s) { return s.id == id; });
    }

    // Milliseconds since the clock was made.
    int64_t elapsed_ms() const { return (m_now - START) / 1000; }
    size_t pending() const { return m_sources.size(); }
    // Runs the idle callbacks waiting now (and those they add).
    void go_idle()
    {
        while (std::optional<Source> source = take([](const Source& s) { return s.idle; }))
            source->run();
    }
    // Moves time on by `ms`, going idle first and running each timeout at its time, in time order.
    void advance(int64_t ms)
    {
        int64_t until = m_now + ms * 1000;
        go_idle();
        for (;;) {
            auto due = std::min_element(m_sources.begin(), m_sources.end(),
                [](const Source& a, const Source& b) { return !a.idle && (b.idle || a.due < b.due); });
            if (due == m_sources.end() || due->idle || due->due > until)
                break;
            m_now = due->due;
            Source source = std::move(*due);
            m_sources.erase(due);
            source.run();
            go_idle();
        }
        m_now = until;
    }

private:
    static constexpr int64_t START = 1'000'000'000;
    struct Source {
        uint64_t id;
        int64_t due;
        bool idle;
        std::function<void()> run;
    };
    template <class Pred> std::optional<Source> take(Pred pred)
    {
        auto found = std::find_if(m_sources.begin(), m_sources.end(), pred);
        if (found == m_sources.end())
            return std::nullopt;
        Source source = std::move(*found);
        m_sources.erase(found);
        return source;
    }
    int64_t m_now { START };
    uint64_t m_next { 1 };
    std::vector<Source> m_sources;
};

// Installs a fake clock for the lifetime of the object and puts back the one before.
class FakeScrollClockScope {
public:
    FakeScrollClockScope()
        : m_clock(std::make_shared<FakeScrollClock>())
        , m_before(install_scroll_clock(m_clock))
    {
    }
    ~FakeScrollClockScope() { install_scroll_clock(m_before); }
    FakeScrollClock& operator*() { return *m_clock; }
    FakeScrollClock* operator->() { return m_clock.get(); }

private:
    std::shared_ptr<FakeScrollClock> m_clock;
    std::shared_ptr<ScrollClock> m_before;
};

}
