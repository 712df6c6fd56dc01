#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace zub::core {

// A boxed one-shot job: moved in, run once, released.
class Job {
public:
    Job() = default;
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, Job> && std::is_invocable_v<std::decay_t<F>&>)
    Job(F&& body)
        : m_body(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(body)))
    {
    }
    Job(Job&&) noexcept = default;
    Job& operator=(Job&&) noexcept = default;

    explicit operator bool() const { return bool(m_body); }
    // Runs the job and releases it; a second call does nothing.
    void operator()()
    {
        if (auto body = std::move(m_body))
            body->run();
    }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual void run() = 0;
    };
    template <class F>
    struct Model final : Concept {
        explicit Model(F f)
            : body(std::move(f))
        {
        }
        void run() override { body(); }
        F body;
    };
    std::unique_ptr<Concept> m_body;
};

}
