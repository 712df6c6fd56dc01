#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

// Per-widget tables of a renderer: a map from a widget's address to a value. Every registry enrols
// a forget hook in a per-thread list when it is made, so releasing a widget once (forget_widget)
// drops its entry from every registry of the thread; a registry added later is cleaned without
// touching the release code. Registries hold no reference to their widgets.
namespace zub::spec {

using WidgetKey = uint64_t;

class ForgetHook {
public:
    virtual ~ForgetHook() = default;
    virtual void forget(WidgetKey key) = 0;
};

// Appends a hook to the thread's list (it stays there until the thread exits).
void enrol_forget_hook(std::shared_ptr<ForgetHook> hook);
// Removes the widget from every registry of the thread, in the order the registries were made.
// Registries made while it runs are not visited by that run.
void forget_widget(WidgetKey key);
// False once the thread has begun destroying its hook list (thread exit): a widget finalised that
// late has no registry left to clean.
bool forget_hooks_alive();

namespace detail {
    // Panics with "already borrowed".
    [[noreturn]] void registry_borrowed();

    template <class V> struct RegistryMap {
        int borrow { 0 }; // > 0 shared, -1 exclusive
        std::unordered_map<WidgetKey, V> entries;
    };

    struct ExclusiveBorrow {
        int& flag;
        explicit ExclusiveBorrow(int& f)
            : flag(f)
        {
            if (flag != 0)
                registry_borrowed();
            flag = -1;
        }
        ~ExclusiveBorrow() { flag = 0; }
    };
    struct SharedBorrow {
        int& flag;
        explicit SharedBorrow(int& f)
            : flag(f)
        {
            if (flag < 0)
                registry_borrowed();
            ++flag;
        }
        ~SharedBorrow() { --flag; }
    };
}

template <class V> class WidgetRegistry {
public:
    using Removal = std::function<void(V)>;

    explicit WidgetRegistry(Removal removal = {})
        : m_map(std::make_shared<detail::RegistryMap<V>>())
    {
        if (removal)
            m_removal = std::make_shared<Removal>(std::move(removal));
        enrol_forget_hook(std::make_shared<Hook>(m_map, m_removal));
    }

    // The previous value, handed back after the borrow has ended.
    std::optional<V> insert(WidgetKey key, V value)
    {
        std::optional<V> previous;
        detail::ExclusiveBorrow borrow(m_map->borrow);
        auto [it, inserted] = m_map->entries.try_emplace(key, std::move(value));
        if (!inserted) {
            previous.emplace(std::move(it->second));
            it->second = std::move(value);
        }
        return previous;
    }

    // With a removal callback the callback receives the value and the answer is none.
    std::optional<V> remove(WidgetKey key)
    {
        std::optional<V> taken = take(key);
        if (taken && m_removal) {
            (*m_removal)(std::move(*taken));
            return std::nullopt;
        }
        return taken;
    }

    // Runs `change` on the entry (or a default value) with no borrow held, then stores it back.
    template <class F> auto update(WidgetKey key, F&& change)
    {
        V value = take(key).value_or(V {});
        using R = std::invoke_result_t<F, V&>;
        if constexpr (std::is_void_v<R>) {
            std::forward<F>(change)(value);
            insert(key, std::move(value));
        } else {
            R result = std::forward<F>(change)(value);
            insert(key, std::move(value));
            return result;
        }
    }

    bool contains(WidgetKey key) const
    {
        detail::SharedBorrow borrow(m_map->borrow);
        return m_map->entries.count(key) != 0;
    }

    std::optional<V> get(WidgetKey key) const
    {
        detail::SharedBorrow borrow(m_map->borrow);
        auto it = m_map->entries.find(key);
        if (it == m_map->entries.end())
            return std::nullopt;
        return it->second;
    }

    // Runs `change` on the entry in place under the exclusive borrow; false without an entry.
    template <class F> bool with_mut(WidgetKey key, F&& change)
    {
        detail::ExclusiveBorrow borrow(m_map->borrow);
        auto it = m_map->entries.find(key);
        if (it == m_map->entries.end())
            return false;
        std::forward<F>(change)(it->second);
        return true;
    }

    template <class F> void for_each(F&& visit) const
    {
        detail::SharedBorrow borrow(m_map->borrow);
        for (const auto& [key, value] : m_map->entries)
            visit(key, value);
    }

    V get_or_insert(WidgetKey key)
    {
        if (auto found = get(key))
            return *found;
        V fresh {};
        insert(key, fresh);
        return fresh;
    }

    size_t size() const
    {
        detail::SharedBorrow borrow(m_map->borrow);
        return m_map->entries.size();
    }

private:
    std::optional<V> take(WidgetKey key)
    {
        std::optional<V> taken;
        detail::ExclusiveBorrow borrow(m_map->borrow);
        auto it = m_map->entries.find(key);
        if (it != m_map->entries.end()) {
            taken.emplace(std::move(it->second));
            m_map->entries.erase(it);
        }
        return taken;
    }

    class Hook final : public ForgetHook {
    public:
        Hook(std::shared_ptr<detail::RegistryMap<V>> map, std::shared_ptr<Removal> removal)
            : m_map(std::move(map))
            , m_removal(std::move(removal))
        {
        }
        void forget(WidgetKey key) override
        {
            std::optional<V> taken;
            {
                detail::ExclusiveBorrow borrow(m_map->borrow);
                auto it = m_map->entries.find(key);
                if (it == m_map->entries.end())
                    return;
                taken.emplace(std::move(it->second));
                m_map->entries.erase(it);
            }
            if (m_removal)
                (*m_removal)(std::move(*taken));
        }

    private:
        std::shared_ptr<detail::RegistryMap<V>> m_map;
        std::shared_ptr<Removal> m_removal;
    };

    std::shared_ptr<detail::RegistryMap<V>> m_map;
    std::shared_ptr<Removal> m_removal;
};

}
