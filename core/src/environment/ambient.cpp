#include <zub/core/environment/ambient.hpp>

#include <utility>
#include <vector>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::core {

namespace {

    using zub::reactive::Signal;

    struct AmbientRecord {
        Signal<std::optional<SizeClasses>> effective;
        Signal<std::optional<SizeClasses>> measured;
        Signal<bool> forced;
    };

    struct AmbientRegistry {
        BorrowCell<std::vector<std::pair<NodeId, AmbientRecord>>> records;
        // Surfaces shown over a window (covers) that read that window's classes: surface, window.
        BorrowCell<std::vector<std::pair<NodeId, NodeId>>> shared;
        // The main window as last resolved through the tree, for reads made while the tree is busy.
        std::optional<NodeId> main_window;
    };

    AmbientRegistry& registry()
    {
        thread_local AmbientRegistry state;
        return state;
    }

    // The window's record, created in the root scope on first use. The list's borrow ends before any
    // signal is read or written, so effects woken by those signals may read ambient values again.
    AmbientRecord record_for(NodeId window)
    {
        {
            auto shared = registry().shared.borrow();
            for (const auto& [surface, host] : *shared)
                if (surface == window) {
                    window = host;
                    break;
                }
        }
        auto records = registry().records.borrow_mut();
        for (const auto& [owner, record] : *records) {
            if (owner == window)
                return record;
        }
        zub::reactive::ScopeKey root = zub::reactive::root_scope();
        AmbientRecord record {
            Signal<std::optional<SizeClasses>>::create_in(std::nullopt, root),
            Signal<std::optional<SizeClasses>>::create_in(std::nullopt, root),
            Signal<bool>::create_in(false, root),
        };
        records->emplace_back(window, record);
        return record;
    }

    bool tree_busy() { return core_state_alive() && core_state().tree_slot.borrow != 0; }

    std::optional<NodeId> main_window()
    {
        if (!tree_installed())
            return std::nullopt;
        if (!tree_busy()) {
            if (std::optional<NodeId> root = current_root())
                registry().main_window = root;
        }
        return registry().main_window;
    }

    void flush_layout_soon()
    {
        if (!tree_installed())
            return;
        run_now_or_defer([] {
            if (tree_installed())
                with_tree_call(&NativeTree::flush_layout);
        });
    }

    void set_effective(const AmbientRecord& record, std::optional<SizeClasses> classes)
    {
        if (record.effective.get_untracked() == classes)
            return;
        record.effective.set(classes);
        flush_layout_soon();
    }

}

std::optional<SizeClasses> ambient_value()
{
    if (!tree_installed())
        return std::nullopt;
    NodeId window = current_window();
    if (window == NodeId { 0, 0 }) {
        std::optional<NodeId> main = main_window();
        if (!main)
            return std::nullopt;
        window = *main;
    }
    return ambient_value_for(window);
}

std::optional<SizeClasses> ambient_value_for(NodeId window) { return record_for(window).effective.get(); }

std::optional<SizeClasses> peek_size_classes(NodeId window)
{
    return record_for(window).effective.get_untracked();
}

void ambient_size_class(NodeId window, WindowSizeClass width, WindowSizeClass height)
{
    AmbientRecord record = record_for(window);
    SizeClasses classes { width, height };
    record.measured.set(classes);
    if (record.forced.get_untracked())
        return;
    set_effective(record, classes);
}

void force_size_classes(WindowSizeClass width, WindowSizeClass height)
{
    std::optional<NodeId> window = main_window();
    if (!window)
        return;
    AmbientRecord record = record_for(*window);
    record.forced.set(true);
    set_effective(record, SizeClasses { width, height });
}

void clear_forced_size_classes()
{
    std::optional<NodeId> window = main_window();
    if (!window)
        return;
    AmbientRecord record = record_for(*window);
    record.forced.set(false);
    std::optional<SizeClasses> measured = record.measured.get_untracked();
    if (!measured)
        return;
    set_effective(record, measured);
}

void forget_window_ambient(NodeId window)
{
    {
        auto shared = registry().shared.borrow_mut();
        std::erase_if(*shared, [&](const auto& entry) { return entry.first == window; });
    }
    auto records = registry().records.borrow_mut();
    std::erase_if(*records, [&](const auto& entry) { return entry.first == window; });
}

void share_window_ambient(NodeId surface, NodeId window)
{
    if (surface == window)
        return;
    // A window that itself reads another's classes hands on that one.
    {
        auto shared = registry().shared.borrow();
        for (const auto& [other, host] : *shared)
            if (other == window) {
                window = host;
                break;
            }
    }
    auto shared = registry().shared.borrow_mut();
    for (auto& entry : *shared)
        if (entry.first == surface) {
            entry.second = window;
            return;
        }
    shared->emplace_back(surface, window);
}

}
