#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <zub/core/tree/node_kind.hpp>

// Props values: one property record of a piece, boxed together with its type descriptor, handed to
// the tree at node creation (borrowed) and with every update (owned). The tree and the backend
// recognise a record by its type identity; the record types themselves belong to the layers that
// define the pieces.
namespace zub::core {

// An opaque copy of a record the tree keeps for queries (a label's font record).
struct PieceValue {
    std::shared_ptr<const void> data;
    const std::type_info* type { nullptr };
};

// The part of a node's piece state that queries and automation read.
struct PieceState {
    std::optional<PieceValue> piece_value;
    std::string text;
    std::vector<std::string> option_titles;
    double number { 0.0 };
    int64_t selected_index { -1 };
    uint8_t flag { 0 };
    uint8_t enabled { 1 };

    // A picker's text: the title at the selected index (an index at or below zero counts as 0),
    // or the empty text when it lies past the end.
    void recompute_picker_text();
};

// The descriptor of one props record type. A record type opts into the tree's piece-state cache by
// defining `static void seed_piece_state(const T&, PieceState&)` (creation) and/or
// `static void note_piece_state(const T&, PieceState&)` (updates), and into the disabled override
// with `static bool is_enabling_update(const T&)`.
struct PropsType {
    const std::type_info* identity;
    size_t size;
    size_t alignment;
    void (*destroy)(void*);
    // Move-constructs the record at `to` from the one at `from` and destroys the one at `from`.
    void (*relocate)(void* to, void* from);
    void (*seed)(const void*, PieceState&);
    void (*note)(const void*, PieceState&);
    bool (*is_enabling)(const void*);
};

namespace detail {
    template <class T> const PropsType& props_type_of()
    {
        static const PropsType type {
            &typeid(T),
            sizeof(T),
            alignof(T),
            [](void* data) { static_cast<T*>(data)->~T(); },
            [](void* to, void* from) {
                new (to) T(std::move(*static_cast<T*>(from)));
                static_cast<T*>(from)->~T();
            },
            [](const void* data, PieceState& state) {
                if constexpr (requires(const T& v, PieceState& s) { T::seed_piece_state(v, s); })
                    T::seed_piece_state(*static_cast<const T*>(data), state);
                (void)data;
                (void)state;
            },
            [](const void* data, PieceState& state) {
                if constexpr (requires(const T& v, PieceState& s) { T::note_piece_state(v, s); })
                    T::note_piece_state(*static_cast<const T*>(data), state);
                (void)data;
                (void)state;
            },
            [](const void* data) {
                if constexpr (requires(const T& v) { T::is_enabling_update(v); })
                    return bool(T::is_enabling_update(*static_cast<const T*>(data)));
                (void)data;
                return false;
            },
        };
        return type;
    }
}

// One boxed props value. Move-only; releasing it runs the record's destructor exactly once.
// Small records live inside the value itself, so an update allocates nothing of its own.
class PropsValue {
public:
    static constexpr size_t INLINE_SIZE = 64;
    static constexpr size_t INLINE_ALIGN = 16;

    PropsValue() noexcept { }
    template <class T> static PropsValue make(T value)
    {
        PropsValue out;
        out.m_type = &detail::props_type_of<T>();
        if constexpr (fits_inline<T>()) {
            new (out.m_inline) T(std::move(value));
            out.m_data = out.m_inline;
        } else {
            void* block = ::operator new(sizeof(T), std::align_val_t(alignof(T)));
            try {
                new (block) T(std::move(value));
            } catch (...) {
                ::operator delete(block, std::align_val_t(alignof(T)));
                out.m_type = nullptr;
                throw;
            }
            out.m_data = block;
        }
        return out;
    }

    PropsValue(PropsValue&& other) noexcept { take(other); }
    PropsValue& operator=(PropsValue&& other) noexcept
    {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    PropsValue(const PropsValue&) = delete;
    PropsValue& operator=(const PropsValue&) = delete;
    ~PropsValue() { reset(); }

    void reset() noexcept
    {
        if (m_data) {
            m_type->destroy(m_data);
            if (m_data != m_inline)
                ::operator delete(m_data, std::align_val_t(m_type->alignment));
        }
        m_data = nullptr;
        m_type = nullptr;
    }

    bool empty() const { return m_data == nullptr; }
    const PropsType* type() const { return m_type; }
    template <class T> bool holds() const { return m_type && *m_type->identity == typeid(T); }
    template <class T> const T* get() const { return holds<T>() ? static_cast<const T*>(m_data) : nullptr; }
    const void* data() const { return m_data; }

    void seed(PieceState& state) const
    {
        if (m_data)
            m_type->seed(m_data, state);
    }
    void note(PieceState& state) const
    {
        if (m_data)
            m_type->note(m_data, state);
    }
    bool is_enabling_update() const { return m_data && m_type->is_enabling(m_data); }

private:
    template <class T> static constexpr bool fits_inline()
    {
        return sizeof(T) <= INLINE_SIZE && alignof(T) <= INLINE_ALIGN
            && std::is_nothrow_move_constructible_v<T>;
    }
    void take(PropsValue& other) noexcept
    {
        m_type = std::exchange(other.m_type, nullptr);
        void* data = std::exchange(other.m_data, nullptr);
        if (data == other.m_inline) {
            m_type->relocate(m_inline, data);
            m_data = m_inline;
        } else {
            m_data = data;
        }
    }

    void* m_data { nullptr };
    const PropsType* m_type { nullptr };
    alignas(INLINE_ALIGN) unsigned char m_inline[INLINE_SIZE];
};

// The props that set a control kind's enabled state (text fields, buttons, toggles, sliders and
// pickers), or none for every other kind. The layer that defines those props installs the
// provider; until then no kind has such props.
using EnabledPatchProvider = std::optional<PropsValue> (*)(NodeKind kind, bool enabled);
void set_enabled_patch_provider(EnabledPatchProvider provider);
std::optional<PropsValue> enabled_patch(NodeKind kind, bool enabled);

}
