#include <zub/core/motion/motion.hpp>

#include <cmath>

#include <zub/core/environment/launch_env.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/tree_access.hpp>

namespace zub::core {

NodeId current_window_root()
{
    if (std::optional<NodeId> window = top_bar_context_window())
        return *window;
    NodeId current = current_window();
    if (!current.is_null() && !(current.index == 0 && current.version == 0))
        return current;
    if (auto root = try_with_tree([](NativeTree& tree) { return tree.root(); }))
        return *root;
    return NodeId::null();
}

void cancel_animation(const AnimationHandleRef& handle)
{
    if (handle)
        handle->cancel();
}

// ---- Nodes ----

void MotionNode::visit_steps(const std::function<void(const MotionStepRef&)>& visit) const
{
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Step>)
                visit(v.step);
            else if constexpr (std::is_same_v<V, Sequence> || std::is_same_v<V, Parallel>)
                for (const MotionNode& child : v.children)
                    child.visit_steps(visit);
            else if constexpr (std::is_same_v<V, Repeat>)
                v.node->visit_steps(visit);
        },
        value);
}

bool MotionNode::repeats_forever() const
{
    return std::visit(
        [&](const auto& v) -> bool {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Step>)
                return v.step->repeats_forever();
            else if constexpr (std::is_same_v<V, Delay>)
                return false;
            else if constexpr (std::is_same_v<V, Sequence> || std::is_same_v<V, Parallel>) {
                for (const MotionNode& child : v.children)
                    if (child.repeats_forever())
                        return true;
                return false;
            } else {
                if (!v.count)
                    return true;
                if (*v.count == 0)
                    return false;
                return v.node->repeats_forever();
            }
        },
        value);
}

void MotionNode::finish_all_now() const
{
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Step>)
                v.step->finish_now();
            else if constexpr (std::is_same_v<V, Sequence> || std::is_same_v<V, Parallel>)
                for (const MotionNode& child : v.children)
                    child.finish_all_now();
            else if constexpr (std::is_same_v<V, Repeat>) {
                if (!v.count || *v.count > 0)
                    v.node->finish_all_now();
            }
        },
        value);
}

MotionNode MotionNode::spring(const Animated<double>& value, double target, SpringParams params)
{
    return step(std::make_shared<SpringStep>(value, target, params));
}

MotionNode MotionNode::decay(const Animated<double>& value, double rate)
{
    return step(std::make_shared<DecayStep>(value, rate));
}

// ---- Running nodes ----

namespace {
    constexpr uint32_t ZERO_TIME_ITERATION_LIMIT = 63;
}

std::unique_ptr<RunningNode> RunningNode::start(const MotionNode& node)
{
    auto running = std::make_unique<RunningNode>();
    RunningNode& r = *running;
    bool ok = std::visit(
        [&](const auto& v) -> bool {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, MotionNode::Step>) {
                r.m_kind = Kind::Driver;
                r.m_driver = v.step->start();
                return bool(r.m_driver);
            } else if constexpr (std::is_same_v<V, MotionNode::Delay>) {
                r.m_kind = Kind::Delay;
                r.m_remaining = v.seconds;
                return true;
            } else if constexpr (std::is_same_v<V, MotionNode::Sequence>) {
                r.m_kind = Kind::Sequence;
                r.m_children = v.children;
                if (r.m_children.empty())
                    return true;
                r.m_current = start(r.m_children[0]);
                return bool(r.m_current);
            } else if constexpr (std::is_same_v<V, MotionNode::Parallel>) {
                r.m_kind = Kind::Parallel;
                for (const MotionNode& child : v.children) {
                    auto started = start(child);
                    if (!started) {
                        for (auto& [c, done] : r.m_parallel)
                            c->stop_all();
                        r.m_parallel.clear();
                        return false;
                    }
                    r.m_parallel.emplace_back(std::move(started), false);
                }
                return true;
            } else {
                if (v.count && *v.count == 0) {
                    r.m_kind = Kind::Delay;
                    r.m_remaining = 0;
                    return true;
                }
                r.m_kind = Kind::Repeat;
                r.m_repeated = v.node;
                r.m_count = v.count;
                r.m_iteration = 0;
                r.m_current = start(*v.node);
                return bool(r.m_current);
            }
        },
        node.value);
    if (!ok)
        return nullptr;
    return running;
}

DriveOutcome RunningNode::advance(double dt)
{
    switch (m_kind) {
    case Kind::Driver:
        return m_driver->advance(dt);
    case Kind::Delay: {
        m_remaining -= dt;
        if (m_remaining > 0)
            return { DriveResult::Running, 0 };
        double over = -m_remaining;
        return { DriveResult::Finished, std::isnan(dt) ? over : std::min(over, dt) };
    }
    case Kind::Sequence: {
        double t = dt;
        while (m_current) {
            DriveOutcome outcome = m_current->advance(t);
            if (outcome.result != DriveResult::Finished)
                return outcome;
            t = outcome.leftover;
            m_index += 1;
            if (m_index < m_children.size()) {
                m_current = start(m_children[m_index]);
                if (!m_current)
                    return { DriveResult::Gone, t };
            } else {
                m_current.reset();
            }
        }
        return { DriveResult::Finished, t };
    }
    case Kind::Parallel: {
        double m = dt;
        bool all_done = true;
        for (auto& [child, done] : m_parallel) {
            if (done)
                continue;
            DriveOutcome outcome = child->advance(dt);
            if (outcome.result == DriveResult::Gone)
                return { DriveResult::Gone, m };
            if (outcome.result == DriveResult::Finished) {
                done = true;
                m = std::min(m, outcome.leftover);
            } else {
                all_done = false;
            }
        }
        return { all_done ? DriveResult::Finished : DriveResult::Running, m };
    }
    case Kind::Repeat: {
        DriveOutcome outcome = m_current->advance(dt);
        if (outcome.result != DriveResult::Finished)
            return outcome;
        double t = outcome.leftover;
        double previous_left = dt;
        uint32_t idle = 0;
        for (;;) {
            if (m_iteration != 0xFFFFFFFFu)
                m_iteration += 1;
            if (m_count && m_iteration >= *m_count)
                return { DriveResult::Finished, t };
            m_current = start(*m_repeated);
            if (!m_current)
                return { DriveResult::Gone, t };
            if (!(t > 0))
                return { DriveResult::Running, t };
            if (!m_count) {
                // An iteration that consumed no time; a body that never takes time cannot spin
                // the frame forever.
                if (!(t < previous_left)) {
                    if (++idle >= ZERO_TIME_ITERATION_LIMIT)
                        return { DriveResult::Running, t };
                } else {
                    idle = 0;
                }
            }
            previous_left = t;
            DriveOutcome next = m_current->advance(t);
            if (next.result != DriveResult::Finished)
                return next;
            t = next.leftover;
        }
    }
    }
    return { DriveResult::Gone, 0 };
}

void RunningNode::stop_all()
{
    switch (m_kind) {
    case Kind::Driver:
        m_driver->stop();
        break;
    case Kind::Delay:
        break;
    case Kind::Sequence:
    case Kind::Repeat:
        if (m_current)
            m_current->stop_all();
        break;
    case Kind::Parallel:
        for (auto& [child, done] : m_parallel)
            if (!done)
                child->stop_all();
        break;
    }
}

// ---- Handles ----

AnimationHandle::~AnimationHandle()
{
    if (!frame_clock_alive())
        return;
    std::optional<FrameCallbackId> id = m_frame_callback.take();
    if (id)
        remove_frame_callback(*id);
}

bool AnimationHandle::cancel()
{
    if (m_status != AnimationStatus::Running)
        return false;
    m_status = AnimationStatus::Cancelled;
    finish();
    return true;
}

void AnimationHandle::reset()
{
    cancel();
    zub::reactive::batch([&] {
        for (const RestoreFn& restore : restores)
            restore();
    });
}

void AnimationHandle::on_finish(std::function<void(AnimationStatus)> callback)
{
    if (m_status == AnimationStatus::Running)
        m_completions.borrow_mut()->push_back(std::move(callback));
    else
        callback(m_status);
}

void AnimationHandle::set_frame_callback(FrameCallbackId id)
{
    std::optional<FrameCallbackId> previous;
    {
        auto slot = m_frame_callback.borrow_mut();
        previous = std::exchange(*slot, id);
    }
    if (previous)
        remove_frame_callback(*previous);
}

void AnimationHandle::finish()
{
    if (m_status == AnimationStatus::Running)
        return;
    // The run is being advanced: the frame closure finishes it when the advance returns.
    if (m_running.is_borrowed())
        return;
    auto keep = weak_from_this().lock();
    std::unique_ptr<RunningNode> node = m_running.take();
    if (node) {
        zub::reactive::batch([&] { node->stop_all(); });
        node.reset();
    }
    if (std::optional<FrameCallbackId> id = m_frame_callback.take())
        remove_frame_callback(*id);
    for (const Waker& waker : m_waiters.take())
        waker.wake();
    for (auto& callback : m_completions.take())
        callback(m_status);
}

namespace {

    // The per-frame closure of a run. Dropping it (its window closed) cancels a run still going.
    struct RunFrame {
        MotionNode node;
        AnimationHandleRef handle;
        bool forever;

        RunFrame(MotionNode n, AnimationHandleRef h, bool f)
            : node(std::move(n))
            , handle(std::move(h))
            , forever(f)
        {
        }
        RunFrame(const RunFrame&) = delete;
        ~RunFrame()
        {
            if (handle && handle->status() == AnimationStatus::Running && frame_clock_alive()) {
                handle->set_status(AnimationStatus::Cancelled);
                handle->finish();
            }
        }

        bool operator()(const FrameInfo& info)
        {
            AnimationHandle& h = *handle;
            if (h.status() != AnimationStatus::Running)
                return true;
            if (!forever && reduce_motion()) {
                zub::reactive::batch([&] { node.finish_all_now(); });
                if (h.status() == AnimationStatus::Running) {
                    h.set_status(AnimationStatus::Finished);
                    h.finish();
                }
                return true;
            }
            if (!h.running_node().is_borrowed()) {
                std::optional<DriveOutcome> outcome;
                {
                    auto running = h.running_node().borrow_mut();
                    if (*running)
                        outcome = (*running)->advance(info.dt);
                }
                if (outcome && outcome->result == DriveResult::Running) {
                    if (h.status() == AnimationStatus::Running)
                        return false;
                    h.finish();
                    return true;
                }
                if (outcome && outcome->result == DriveResult::Finished) {
                    if (h.status() == AnimationStatus::Running)
                        h.set_status(AnimationStatus::Finished);
                    h.finish();
                    return true;
                }
            }
            if (h.status() == AnimationStatus::Running) {
                h.set_status(AnimationStatus::Cancelled);
                h.finish();
            } else {
                h.finish();
            }
            return true;
        }
    };

}

AnimationHandleRef run(const MotionNode& node)
{
    NodeId window = NodeId::null();
    node.visit_steps([&](const MotionStepRef& step) {
        if (window.is_null())
            window = step->owner_root();
    });
    if (window.is_null())
        window = current_window_root();

    auto handle = std::make_shared<AnimationHandle>();
    node.visit_steps([&](const MotionStepRef& step) {
        if (std::optional<RestoreFn> restore = step->capture())
            handle->restores.push_back(std::move(*restore));
    });
    bool forever = node.repeats_forever();

    if (reduce_motion() && !forever) {
        zub::reactive::batch([&] { node.finish_all_now(); });
        handle->set_status(AnimationStatus::Finished);
        handle->finish();
        return handle;
    }

    std::unique_ptr<RunningNode> running = zub::reactive::batch([&] { return RunningNode::start(node); });
    if (!running) {
        handle->set_status(AnimationStatus::Cancelled);
        handle->finish();
        return handle;
    }
    *handle->running_node().borrow_mut() = std::move(running);

    auto frame = std::make_shared<RunFrame>(node, handle, forever);
    FrameCallbackId id
        = add_frame_callback(window, [frame](const FrameInfo& info) { return (*frame)(info); });
    if (handle->status() == AnimationStatus::Running)
        handle->set_frame_callback(id);
    else
        remove_frame_callback(id);
    return handle;
}

// ---- Springs and decays ----

namespace {

    // Where one physics step leaves the value, and whether the motion is over (the position is
    // then where it comes to rest).
    struct PhysicsOutcome {
        MotionState state;
        bool finished { false };
    };

    // Drives a value by a physics step (a spring or a decay) from its current position and
    // velocity, as long as the motion that started it is the value's current one.
    template <class Step> class PhysicsDriver final : public MotionDriver {
    public:
        PhysicsDriver(Animated<double> value, uint64_t generation, Step step)
            : m_value(value)
            , m_generation(generation)
            , m_step(std::move(step))
        {
        }
        DriveOutcome advance(double dt) override
        {
            auto currency = m_value.currency(m_generation);
            if (currency == Animated<double>::Currency::Gone)
                return { DriveResult::Gone, 0 };
            if (currency == Animated<double>::Currency::Superseded)
                return { DriveResult::Finished, 0 };
            std::optional<double> x = m_value.value_untracked();
            std::optional<double> v = m_value.velocity_untracked();
            if (!x || !v)
                return { DriveResult::Gone, 0 };
            PhysicsOutcome next = m_step(MotionState { *x, *v }, dt);
            m_value.write_value(next.state.position);
            if (next.finished) {
                m_value.rest_velocity();
                if (m_value.currency(m_generation) == Animated<double>::Currency::Current)
                    m_value.write_animating(false);
                return { DriveResult::Finished, 0 };
            }
            m_value.write_velocity(next.state.velocity);
            return { DriveResult::Running, 0 };
        }
        void stop() override
        {
            if (m_value.currency(m_generation) == Animated<double>::Currency::Current)
                m_value.write_animating(false);
        }

    private:
        Animated<double> m_value;
        uint64_t m_generation;
        Step m_step;
    };

    template <class Step>
    MotionDriverBox physics_driver(Animated<double> value, uint64_t generation, Step step)
    {
        return std::make_unique<PhysicsDriver<Step>>(value, generation, std::move(step));
    }

}

MotionDriverBox SpringStep::start()
{
    std::optional<MotionStart<double>> begun = m_value.begin(m_target);
    if (!begun)
        return nullptr;
    std::optional<double> v0 = m_value.velocity_untracked();
    if (!v0)
        return nullptr;
    SpringRest rest = spring_rest_thresholds(m_params, begun->value, *v0, m_target);
    return physics_driver(m_value, begun->generation,
        [params = m_params, target = m_target, rest](MotionState state, double dt) {
            spring_step(params, state, target, dt);
            if (spring_is_at_rest(rest, state, target))
                return PhysicsOutcome { MotionState { target, 0 }, true };
            return PhysicsOutcome { state, false };
        });
}

MotionDriverBox DecayStep::start()
{
    std::optional<double> x0 = m_value.value_untracked();
    std::optional<double> v0 = m_value.velocity_untracked();
    std::optional<MotionStart<double>> begun
        = (x0 && v0) ? m_value.begin(decay_target(*x0, *v0, m_rate)) : m_value.begin(std::nullopt);
    if (!begun)
        return nullptr;
    return physics_driver(m_value, begun->generation, [rate = m_rate](MotionState state, double dt) {
        DecayAdvance next = decay_advance(state, rate, dt);
        return PhysicsOutcome { next.state, next.finished };
    });
}

void DecayStep::finish_now()
{
    std::optional<double> x = m_value.value_untracked();
    std::optional<double> v = m_value.velocity_untracked();
    if (x && v)
        m_value.set(decay_target(*x, *v, m_rate));
}

// ---- Implicit animation ----

void with_animation(const Animation& animation, const std::function<void()>& body)
{
    CoreState& state = core_state();
    struct Restore {
        CoreState& state;
        Animation saved;
        ~Restore() { state.current_animation = saved; }
    } restore { state, state.current_animation };
    state.current_animation = animation;
    body();
    zub::reactive::drain_now();
}

}
