#pragma once

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <zub/core/motion/easing.hpp>
#include <zub/core/motion/frame_clock.hpp>
#include <zub/core/motion/spring_motion.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/waker.hpp>

// Values that move over time: a step of motion says what to do, starting it yields a driver that
// advances frame by frame, and a choreography composes steps into sequences, parallel groups, delays
// and repetitions and runs them on the frame clock of the moving values' window.
namespace zub::core {

// Linear mixing of a value type: from + (to − from) × p for numbers; records specialise it and mix
// field by field.
template <class T> struct Interpolate {
    static T mix(const T& from, const T& to, double p)
    {
        static_assert(std::is_arithmetic_v<T>, "specialise Interpolate for this value type");
        return T(from + (to - from) * p);
    }
};

enum class DriveResult : uint8_t { Running = 0, Finished = 1, Gone = 2 };

// The outcome of one frame; the leftover counts with Finished only: the part of the frame's dt the
// driver did not need, which a sequence passes on.
struct DriveOutcome {
    DriveResult result { DriveResult::Running };
    double leftover { 0 };
};

class MotionDriver {
public:
    virtual ~MotionDriver() = default;
    virtual DriveOutcome advance(double dt) = 0;
    virtual void stop() = 0;
};
using MotionDriverBox = std::unique_ptr<MotionDriver>;

// Puts a value and its velocity back to where they were; may run any number of times.
using RestoreFn = std::function<void()>;

class MotionStep {
public:
    virtual ~MotionStep() = default;
    // None when the step cannot start (its value was disposed).
    virtual MotionDriverBox start() = 0;
    virtual void finish_now() = 0;
    virtual bool repeats_forever() const = 0;
    virtual std::optional<RestoreFn> capture() = 0;
    // The window root of the step's value; null when the step has none.
    virtual NodeId owner_root() const = 0;
};
using MotionStepRef = std::shared_ptr<MotionStep>;

enum class AnimationStatus : uint8_t { Finished = 0, Cancelled = 1, Running = 2 };

class AnimationHandle;
using AnimationHandleRef = std::shared_ptr<AnimationHandle>;

// The window whose content is being built: the top bar context, else the current window, else the
// installed tree's root; null without any.
NodeId current_window_root();

// The state of an animated value: the target last given, a generation that every jump and every
// start increases (only the driver of the newest generation writes), and the run started by
// animate_to, kept so that a later jump can cancel it.
template <class T> struct AnimatedState {
    NodeId owner_root;
    T target;
    uint64_t generation { 0 };
    AnimationHandleRef running;
};

void cancel_animation(const AnimationHandleRef& handle);

template <class T> class Animated;

template <class T> struct MotionStart {
    Animated<T> handle;
    uint64_t generation;
    T value;
};

// An animated reactive value: four signals (value, velocity in units per second, animating flag,
// state), created in the current scope; the handle is a small copyable value.
template <class T> class Animated {
public:
    Animated() = default;

    static Animated create(T initial)
    {
        Animated a;
        NodeId root = current_window_root();
        a.m_value = reactive::Signal<T>::create(initial);
        a.m_velocity = reactive::Signal<double>::create(0.0);
        a.m_animating = reactive::Signal<bool>::create(false);
        a.m_state
            = reactive::Signal<AnimatedState<T>>::create(AnimatedState<T> { root, initial, 0, nullptr });
        return a;
    }

    // Tracked reads.
    T get() const { return m_value.get(); }
    double velocity() const { return m_velocity.get(); }
    bool animating() const { return m_animating.get(); }

    std::optional<T> value_untracked() const { return m_value.try_get_untracked(); }
    std::optional<double> velocity_untracked() const { return m_velocity.try_get_untracked(); }
    std::optional<bool> animating_untracked() const { return m_animating.try_get_untracked(); }
    std::optional<uint64_t> generation() const
    {
        // Reads the field in place: the per-frame currency test copies no state.
        return reactive::untrack(
            [&] { return m_state.try_with([](const AnimatedState<T>& s) { return s.generation; }); });
    }
    std::optional<T> target() const
    {
        auto s = m_state.try_get_untracked();
        return s ? std::optional<T>(s->target) : std::nullopt;
    }
    NodeId owner_root() const
    {
        auto s = m_state.try_get_untracked();
        return s ? s->owner_root : NodeId::null();
    }

    // Jump: the newest generation, any stored run cancelled, value v at rest.
    void set(T v) const
    {
        AnimationHandleRef running;
        m_state.update([&](AnimatedState<T>& s) {
            s.target = v;
            s.generation += 1;
            running = std::move(s.running);
        });
        if (running)
            cancel_animation(running);
        m_value.set(std::move(v));
        m_velocity.set_if_changed(0.0);
        m_animating.set_if_changed(false);
    }

    void set_velocity(double v) const { m_velocity.set(v); }

    // The common start of springs and decays; none (nothing changed) when the value is disposed.
    std::optional<MotionStart<T>> begin(std::optional<T> target) const
    {
        std::optional<T> value = value_untracked();
        if (!value)
            return std::nullopt;
        uint64_t generation = 0;
        m_state.update([&](AnimatedState<T>& s) {
            if (target)
                s.target = *target;
            s.generation += 1;
            generation = s.generation;
        });
        m_animating.set_if_changed(true);
        return MotionStart<T> { *this, generation, std::move(*value) };
    }

    std::optional<RestoreFn> capture() const
    {
        std::optional<T> value = value_untracked();
        std::optional<double> speed = velocity_untracked();
        if (!value || !speed)
            return std::nullopt;
        Animated self = *this;
        return RestoreFn([self, v = *value, s = *speed] {
            self.set(v);
            self.m_velocity.set_if_changed(s);
        });
    }

    // Moves to the target along a timed animation as a one-step run, replacing the stored run.
    template <class A> AnimationHandleRef animate_to(T target, const A& animation) const;

    // Driver side: whether a driver of `generation` is current, superseded or gone.
    enum class Currency { Current, Superseded, Gone };
    Currency currency(uint64_t generation) const
    {
        std::optional<uint64_t> now = this->generation();
        if (!now)
            return Currency::Gone;
        return *now == generation ? Currency::Current : Currency::Superseded;
    }
    void write_value(T v) const { m_value.set(std::move(v)); }
    void write_velocity(double v) const { m_velocity.set(v); }
    void rest_velocity() const { m_velocity.set_if_changed(0.0); }
    void write_animating(bool on) const { m_animating.set_if_changed(on); }
    void store_running(AnimationHandleRef handle) const
    {
        AnimationHandleRef old;
        m_state.update([&](AnimatedState<T>& s) { old = std::exchange(s.running, std::move(handle)); });
    }
    AnimationHandleRef take_running() const
    {
        AnimationHandleRef old;
        m_state.update([&](AnimatedState<T>& s) { old = std::move(s.running); });
        return old;
    }
    // Starts a step on the value: target and generation, animating on. None when disposed.
    std::optional<std::pair<uint64_t, T>> start_step(const T& target) const
    {
        std::optional<T> value = value_untracked();
        if (!value)
            return std::nullopt;
        uint64_t generation = 0;
        m_state.update([&](AnimatedState<T>& s) {
            s.target = target;
            s.generation += 1;
            generation = s.generation;
        });
        m_animating.set_if_changed(true);
        return std::make_pair(generation, std::move(*value));
    }

    const reactive::Signal<T>& value_signal() const { return m_value; }
    const reactive::Signal<double>& velocity_signal() const { return m_velocity; }
    const reactive::Signal<bool>& animating_signal() const { return m_animating; }

private:
    reactive::Signal<T> m_value;
    reactive::Signal<double> m_velocity;
    reactive::Signal<bool> m_animating;
    reactive::Signal<AnimatedState<T>> m_state;
};

// The source form of a choreography; cloning shares the steps.
struct MotionNode {
    struct Step {
        MotionStepRef step;
    };
    struct Delay {
        double seconds { 0 };
    };
    struct Sequence {
        std::vector<MotionNode> children;
    };
    struct Parallel {
        std::vector<MotionNode> children;
    };
    struct Repeat {
        std::shared_ptr<const MotionNode> node;
        std::optional<uint32_t> count; // none: forever
    };
    std::variant<Step, Delay, Sequence, Parallel, Repeat> value;

    static MotionNode step(MotionStepRef s) { return { Step { std::move(s) } }; }
    static MotionNode delay(double seconds) { return { Delay { seconds } }; }
    static MotionNode sequence(std::vector<MotionNode> children)
    {
        return { Sequence { std::move(children) } };
    }
    static MotionNode parallel(std::vector<MotionNode> children)
    {
        return { Parallel { std::move(children) } };
    }
    static MotionNode repeat(MotionNode node, std::optional<uint32_t> count)
    {
        return { Repeat { std::make_shared<const MotionNode>(std::move(node)), count } };
    }
    static MotionNode repeat_forever(MotionNode node) { return repeat(std::move(node), std::nullopt); }
    static MotionNode spring(const Animated<double>& value, double target, SpringParams params);
    static MotionNode decay(const Animated<double>& value, double rate);

    // Depth first: Repeat into its node, Sequence and Parallel into each child in order.
    void visit_steps(const std::function<void(const MotionStepRef&)>& visit) const;
    bool repeats_forever() const;
    // Every step's finish_now once, depth first (a Repeat's node once, a Repeat of 0 not at all).
    void finish_all_now() const;
};

// The running form of a node.
class RunningNode {
public:
    static std::unique_ptr<RunningNode> start(const MotionNode& node);
    DriveOutcome advance(double dt);
    void stop_all();

private:
    enum class Kind { Driver, Delay, Sequence, Parallel, Repeat } m_kind { Kind::Delay };
    MotionDriverBox m_driver;
    double m_remaining { 0 };
    std::vector<MotionNode> m_children;
    size_t m_index { 0 };
    std::unique_ptr<RunningNode> m_current;
    std::vector<std::pair<std::unique_ptr<RunningNode>, bool>> m_parallel;
    std::shared_ptr<const MotionNode> m_repeated;
    std::optional<uint32_t> m_count;
    uint32_t m_iteration { 0 };
};

// One run of a choreography, shared by the caller and the run's frame callback.
class AnimationHandle : public std::enable_shared_from_this<AnimationHandle> {
public:
    AnimationHandle() = default;
    AnimationHandle(const AnimationHandle&) = delete;
    ~AnimationHandle();

    AnimationStatus status() const { return m_status; }
    // Cancels a Running run (its drivers stop where they are); answers whether it was Running.
    bool cancel();
    // Cancels, then puts every value back where the run found it (repeatable).
    void reset();
    // Queued while Running, else called at once with the final status.
    void on_finish(std::function<void(AnimationStatus)> callback);

    // co_await handle->wait() suspends a task until the run ends.
    struct Wait {
        AnimationHandleRef handle;
        bool await_ready() const noexcept { return handle->m_status != AnimationStatus::Running; }
        void await_suspend(std::coroutine_handle<>)
        {
            handle->m_waiters.borrow_mut()->push_back(current_waker());
        }
        AnimationStatus await_resume() const noexcept { return handle->m_status; }
    };
    Wait wait() { return Wait { shared_from_this() }; }

    // The run's internals, used by run() and the frame closure.
    void set_status(AnimationStatus status) { m_status = status; }
    void finish();
    BorrowCell<std::unique_ptr<RunningNode>>& running_node() { return m_running; }
    void set_frame_callback(FrameCallbackId id);
    std::vector<RestoreFn> restores;

private:
    AnimationStatus m_status { AnimationStatus::Running };
    BorrowCell<std::optional<FrameCallbackId>> m_frame_callback;
    BorrowCell<std::unique_ptr<RunningNode>> m_running;
    BorrowCell<std::vector<Waker>> m_waiters;
    BorrowCell<std::vector<std::function<void(AnimationStatus)>>> m_completions;
};

// Runs the composition on the frame clock of its values' window. Under reduced motion a run that
// cannot repeat forever completes at once.
AnimationHandleRef run(const MotionNode& node);

// ---- Tween steps ----

// Moves an animated value to a target along an easing over a duration.
template <class T> class TweenStep final : public MotionStep {
public:
    TweenStep(Easing easing, Animated<T> value, T target, double duration)
        : m_easing(easing)
        , m_value(value)
        , m_target(std::move(target))
        , m_duration(duration)
    {
    }

    class Driver final : public MotionDriver {
    public:
        Driver(Easing easing, Animated<T> value, uint64_t generation, T from, T to, double duration)
            : m_easing(easing)
            , m_value(value)
            , m_generation(generation)
            , m_from(std::move(from))
            , m_to(std::move(to))
            , m_duration(duration)
        {
        }
        DriveOutcome advance(double dt) override
        {
            m_elapsed += dt;
            double over = m_elapsed - m_duration;
            auto currency = m_value.currency(m_generation);
            // The minimum ignores a NaN argument, so a NaN dt gives `over`.
            auto leftover = [&] { return std::isnan(dt) ? over : std::min(over, dt); };
            if (currency == Animated<T>::Currency::Gone)
                return { DriveResult::Gone, 0 };
            if (currency == Animated<T>::Currency::Superseded) {
                // A superseded tween keeps its own timing so a sequence around it still waits.
                if (over >= 0)
                    return { DriveResult::Finished, leftover() };
                return { DriveResult::Running, 0 };
            }
            if (over >= 0 || !(m_duration > 0)) {
                m_value.write_value(m_to);
                m_value.rest_velocity();
                if (m_value.currency(m_generation) == Animated<T>::Currency::Current)
                    m_value.write_animating(false);
                return { DriveResult::Finished, std::max(0.0, leftover()) };
            }
            double p = ease(m_easing, m_elapsed / m_duration);
            T v = Interpolate<T>::mix(m_from, m_to, p);
            if constexpr (std::is_arithmetic_v<T>) {
                if (dt > 0)
                    if (std::optional<T> previous = m_value.value_untracked())
                        m_value.write_velocity(double(v - *previous) / dt);
            }
            m_value.write_value(std::move(v));
            return { DriveResult::Running, 0 };
        }
        void stop() override
        {
            if (m_value.currency(m_generation) == Animated<T>::Currency::Current)
                m_value.write_animating(false);
        }

    private:
        Easing m_easing;
        Animated<T> m_value;
        uint64_t m_generation;
        T m_from, m_to;
        double m_duration;
        double m_elapsed { 0 };
    };

    MotionDriverBox start() override
    {
        auto started = m_value.start_step(m_target);
        if (!started)
            return nullptr;
        return std::make_unique<Driver>(
            m_easing, m_value, started->first, std::move(started->second), m_target, m_duration);
    }
    void finish_now() override { m_value.set(m_target); }
    bool repeats_forever() const override { return false; }
    std::optional<RestoreFn> capture() override { return m_value.capture(); }
    NodeId owner_root() const override { return m_value.owner_root(); }

private:
    Easing m_easing;
    Animated<T> m_value;
    T m_target;
    double m_duration;
};

// What a timed animation record offers: sample(elapsed seconds) → (finished, progress), its repeat
// count (all ones: forever), and its delay and duration in milliseconds.
template <class A>
concept TimedAnimation = requires(const A& a, double t)
{
    {
        a.sample(t)
        } -> std::convertible_to<std::pair<bool, double>>;
    {
        a.repeat
        } -> std::convertible_to<uint32_t>;
    {
        a.delay_ms
        } -> std::convertible_to<uint32_t>;
    {
        a.duration_ms
        } -> std::convertible_to<uint32_t>;
};

template <TimedAnimation A> bool animation_repeats_forever(const A& a)
{
    return uint32_t(a.repeat) == 0xFFFFFFFFu;
}
// delay + (repeat + 1) × duration in seconds; 0 for an animation that repeats forever.
template <TimedAnimation A> double animation_total_seconds(const A& a)
{
    if (animation_repeats_forever(a))
        return 0;
    return (double(a.delay_ms) + (double(a.repeat) + 1.0) * double(a.duration_ms)) / 1000.0;
}

// Moves an animated value to a target along a timed animation record.
template <class T, TimedAnimation A> class SpecTweenStep final : public MotionStep {
public:
    SpecTweenStep(A animation, Animated<T> value, T target)
        : m_animation(std::move(animation))
        , m_value(value)
        , m_target(std::move(target))
    {
    }

    class Driver final : public MotionDriver {
    public:
        Driver(A animation, Animated<T> value, uint64_t generation, T from, T to)
            : m_animation(std::move(animation))
            , m_value(value)
            , m_generation(generation)
            , m_from(std::move(from))
            , m_to(std::move(to))
        {
        }
        DriveOutcome advance(double dt) override
        {
            m_elapsed += dt;
            auto [done, p] = m_animation.sample(m_elapsed);
            double leftover = 0;
            if (!animation_repeats_forever(m_animation)) {
                double over = m_elapsed - animation_total_seconds(m_animation);
                leftover = std::isnan(over) ? 0 : std::clamp(over, 0.0, std::max(0.0, dt));
            }
            auto currency = m_value.currency(m_generation);
            if (currency == Animated<T>::Currency::Gone)
                return { DriveResult::Gone, leftover };
            if (currency == Animated<T>::Currency::Superseded)
                return { done ? DriveResult::Finished : DriveResult::Running, leftover };
            if (!done) {
                T v = Interpolate<T>::mix(m_from, m_to, p);
                if constexpr (std::is_arithmetic_v<T>) {
                    if (dt > 0)
                        if (std::optional<T> previous = m_value.value_untracked())
                            m_value.write_velocity(double(v - *previous) / dt);
                }
                m_value.write_value(std::move(v));
                return { DriveResult::Running, leftover };
            }
            m_value.write_value(m_to);
            m_value.rest_velocity();
            if (m_value.currency(m_generation) == Animated<T>::Currency::Current)
                m_value.write_animating(false);
            return { DriveResult::Finished, leftover };
        }
        void stop() override
        {
            if (m_value.currency(m_generation) == Animated<T>::Currency::Current)
                m_value.write_animating(false);
        }

    private:
        A m_animation;
        Animated<T> m_value;
        uint64_t m_generation;
        T m_from, m_to;
        double m_elapsed { 0 };
    };

    MotionDriverBox start() override
    {
        auto started = m_value.start_step(m_target);
        if (!started)
            return nullptr;
        return std::make_unique<Driver>(
            m_animation, m_value, started->first, std::move(started->second), m_target);
    }
    void finish_now() override { m_value.set(m_target); }
    bool repeats_forever() const override { return animation_repeats_forever(m_animation); }
    std::optional<RestoreFn> capture() override { return m_value.capture(); }
    NodeId owner_root() const override { return m_value.owner_root(); }

private:
    A m_animation;
    Animated<T> m_value;
    T m_target;
};

template <class T>
template <class A>
AnimationHandleRef Animated<T>::animate_to(T target, const A& animation) const
{
    if (AnimationHandleRef previous = take_running())
        cancel_animation(previous);
    auto step = std::make_shared<SpecTweenStep<T, A>>(animation, *this, std::move(target));
    AnimationHandleRef handle = run(MotionNode::step(step));
    if (handle->status() != AnimationStatus::Finished)
        store_running(handle);
    return handle;
}

// Drives a callback (finished, progress) along a timed animation; not tied to a value.
template <TimedAnimation A> class CallbackStep final : public MotionStep {
public:
    using Callback = std::function<void(bool finished, double progress)>;
    CallbackStep(A animation, Callback callback)
        : m_animation(std::move(animation))
        , m_callback(std::make_shared<Guarded>(Guarded { std::move(callback), false }))
    {
    }

    MotionDriverBox start() override { return std::make_unique<Driver>(m_animation, m_callback); }
    void finish_now() override
    {
        double total = animation_total_seconds(m_animation);
        call(*m_callback, true, m_animation.sample(total).second);
    }
    bool repeats_forever() const override { return animation_repeats_forever(m_animation); }
    std::optional<RestoreFn> capture() override { return std::nullopt; }
    NodeId owner_root() const override { return NodeId::null(); }

private:
    struct Guarded {
        Callback fn;
        bool running;
    };
    // A call that would re-enter the running callback is skipped.
    static void call(Guarded& g, bool finished, double progress)
    {
        if (g.running || !g.fn)
            return;
        g.running = true;
        struct Clear {
            Guarded& g;
            ~Clear() { g.running = false; }
        } clear { g };
        g.fn(finished, progress);
    }
    class Driver final : public MotionDriver {
    public:
        Driver(A animation, std::shared_ptr<Guarded> callback)
            : m_animation(std::move(animation))
            , m_callback(std::move(callback))
        {
        }
        DriveOutcome advance(double dt) override
        {
            m_elapsed += dt;
            auto [done, p] = m_animation.sample(m_elapsed);
            call(*m_callback, done, p);
            if (!done)
                return { DriveResult::Running, 0 };
            double total
                = animation_repeats_forever(m_animation) ? m_elapsed : animation_total_seconds(m_animation);
            double over = std::max(0.0, m_elapsed - total);
            return { DriveResult::Finished, std::isnan(dt) ? over : std::min(dt, over) };
        }
        void stop() override { }

    private:
        A m_animation;
        std::shared_ptr<Guarded> m_callback;
        double m_elapsed { 0 };
    };
    A m_animation;
    std::shared_ptr<Guarded> m_callback;
};

// ---- Spring and decay steps of a number ----

class SpringStep final : public MotionStep {
public:
    SpringStep(Animated<double> value, double target, SpringParams params)
        : m_value(value)
        , m_target(target)
        , m_params(params)
    {
    }
    MotionDriverBox start() override;
    void finish_now() override { m_value.set(m_target); }
    bool repeats_forever() const override { return false; }
    std::optional<RestoreFn> capture() override { return m_value.capture(); }
    NodeId owner_root() const override { return m_value.owner_root(); }

private:
    Animated<double> m_value;
    double m_target;
    SpringParams m_params;
};

class DecayStep final : public MotionStep {
public:
    DecayStep(Animated<double> value, double rate)
        : m_value(value)
        , m_rate(rate)
    {
    }
    MotionDriverBox start() override;
    void finish_now() override;
    bool repeats_forever() const override { return false; }
    std::optional<RestoreFn> capture() override { return m_value.capture(); }
    NodeId owner_root() const override { return m_value.owner_root(); }

private:
    Animated<double> m_value;
    double m_rate;
};

// ---- Implicit animation ----

// Runs the body with the animation current, drains the effects it caused while it still is, then
// restores the previous one (nested calls stack).
void with_animation(const Animation& animation, const std::function<void()>& body);

}
