#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include <zub/pieces/conditional.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/async_data.hpp>
#include <zub/reactive/untrack.hpp>

// The view of an asynchronous resource: nothing before the first load, the loading piece while
// it loads, the content for its value, the failed piece after a failure. The shown piece is
// rebuilt only when what is shown changes kind, not on every change of the resource.
namespace zub::pieces {

// What an asynchronous view shows for a state: 0 nothing, 1 loading, 2 the value, 3 the failure.
// A view that is not strict keeps showing a value it has while the resource refreshes or after a
// refresh failed; a strict one shows loading and the failure then.
template <class T, class E> int64_t async_view_key(const zub::reactive::AsyncState<T, E>& state, bool strict)
{
    using Kind = typename zub::reactive::AsyncState<T, E>::Kind;
    bool kept = state.value != nullptr;
    switch (state.kind) {
    case Kind::Idle:
        return 0;
    case Kind::Loading:
        return 1;
    case Kind::Ready:
        return 2;
    case Kind::Refreshing:
        return kept && !strict ? 2 : 1;
    case Kind::Failed:
        return kept && !strict ? 2 : 3;
    }
    return 0;
}

template <class T, class E> class AsyncView final : public Piece {
public:
    using State = zub::reactive::AsyncState<T, E>;

    AsyncView(std::function<State()> state, std::function<BoxedPiece(const T&)> content)
        : m_state(std::make_shared<std::function<State()>>(std::move(state)))
        , m_content(std::move(content))
    {
    }
    template <class K>
    AsyncView(zub::reactive::AsyncData<K, T, E> resource, std::function<BoxedPiece(const T&)> content)
        : AsyncView(std::function<State()>([resource] { return resource.get(); }), std::move(content))
    {
    }

    AsyncView&& loading(std::function<BoxedPiece()> build) &&
    {
        m_loading = std::move(build);
        return std::move(*this);
    }
    AsyncView&& failed(std::function<BoxedPiece(const E&)> build) &&
    {
        m_failed = std::move(build);
        return std::move(*this);
    }
    AsyncView&& strict(bool strict = true) &&
    {
        m_strict = strict;
        return std::move(*this);
    }

    NodeId build(NodeId parent) override
    {
        if (!m_state)
            panic_built_twice("AsyncView");
        std::shared_ptr<std::function<State()>> state = std::move(m_state);
        bool strict = m_strict;
        Switch view([state, strict] { return async_view_key((*state)(), strict); },
            [state, content = std::move(m_content), loading = std::move(m_loading),
                failed = std::move(m_failed)](int64_t key) -> BoxedPiece {
                State now = zub::reactive::untrack([&] { return (*state)(); });
                if (key == 1 && loading)
                    return loading();
                if (key == 2 && now.value && content)
                    return content(*now.value);
                if (key == 3 && now.error && failed)
                    return failed(*now.error);
                return nullptr;
            });
        return view.build(parent);
    }

private:
    std::shared_ptr<std::function<State()>> m_state;
    std::function<BoxedPiece(const T&)> m_content;
    std::function<BoxedPiece()> m_loading;
    std::function<BoxedPiece(const E&)> m_failed;
    bool m_strict { false };
};

}
