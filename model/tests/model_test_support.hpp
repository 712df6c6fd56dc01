#pragma once

// Helpers of the model tests: a fresh thread per test (its own model and reactive runtimes), a
// listener that keeps every change record, and effects that count their runs.

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <zub/model/runtime.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/testing/panics.hpp>

namespace zub::model::testing {

// Runs `body` on a new thread, as the UI thread of a fresh process would run it.
inline void on_fresh_thread(const std::function<void()>& body)
{
    std::thread thread([&] {
        try {
            body();
        } catch (...) {
            ADD_FAILURE() << "escaped the test body: " << zub::panic_message(std::current_exception());
        }
    });
    thread.join();
}

using zub::testing::panic_text;

// Keeps a copy of every change record of the thread from now until it goes.
class ChangeLog {
public:
    ChangeLog()
        : m_records(std::make_shared<std::vector<ChangeRecord>>())
    {
        auto records = m_records;
        m_id = add_change_listener([records](const ChangeRecord& record) { records->push_back(record); });
    }
    ~ChangeLog() { remove_change_listener(m_id); }
    ChangeLog(const ChangeLog&) = delete;
    ChangeLog& operator=(const ChangeLog&) = delete;

    const std::vector<ChangeRecord>& records() const { return *m_records; }
    size_t size() const { return m_records->size(); }
    const ChangeRecord& operator[](size_t i) const { return (*m_records)[i]; }
    void clear() { m_records->clear(); }

private:
    std::shared_ptr<std::vector<ChangeRecord>> m_records;
    uint64_t m_id;
};

// Stores record before-values while it lives, as they do while an undo history is installed.
class Recording {
public:
    Recording() { add_installed_history(); }
    ~Recording() { remove_installed_history(); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
};

// An effect that runs `read` and counts its runs (the run at creation included).
class Reader {
public:
    explicit Reader(std::function<void()> read, std::string name = "")
        : m_state(std::make_shared<State>())
    {
        m_state->read = std::move(read);
        m_state->name = std::move(name);
        auto state = m_state;
        reactive::Effect::create_in_phase(
            [state] {
                state->read();
                state->runs += 1;
                if (state->order)
                    state->order->push_back(state->name);
            },
            1);
    }
    int runs() const { return m_state->runs; }
    // Appends the reader's name to `order` on each later run.
    void log_into(std::vector<std::string>& order) { m_state->order = &order; }

private:
    struct State {
        std::function<void()> read;
        std::string name;
        int runs { 0 };
        std::vector<std::string>* order { nullptr };
    };
    std::shared_ptr<State> m_state;
};

inline std::vector<uint64_t> words(const std::vector<Key>& keys)
{
    std::vector<uint64_t> out;
    for (Key key : keys)
        out.push_back(key.word());
    return out;
}

}
