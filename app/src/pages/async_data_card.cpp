#include <vitrello/pages/async_data_card.hpp>
#include <zub/core/runtime/delays.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/untrack.hpp>

namespace vitrello::pages::network {

using zub::reactive::Signal;

zub::Task<zub::Result<LoadedText, std::string>> load_after_delay(std::string text, bool fail, uint64_t stamp)
{
    co_await zub::core::delay_for(ASYNC_CARD_DELAY_MS);
    if (fail)
        co_return zub::Err<std::string> { "the fail switch is on" };
    co_return LoadedText { std::move(text), stamp };
}

AsyncDataCard async_data_card(std::string source_text)
{
    auto source = Signal<std::string>::create(std::move(source_text));
    auto fail = Signal<bool>::create(false);
    auto request = Signal<uint64_t>::create(0);
    auto last_loaded = std::make_shared<std::optional<uint64_t>>();
    // What the source text and the fail switch are as a request starts is what it answers with.
    CardResource resource = CardResource::create(
        [request]() -> std::optional<uint64_t> {
            uint64_t stamp = request.get();
            return stamp == 0 ? std::nullopt : std::optional<uint64_t>(stamp);
        },
        [source, fail](uint64_t stamp) {
            return zub::reactive::untrack([&] { return load_after_delay(source.get(), fail.get(), stamp); });
        },
        true);
    // Only a request that completed as the current one reaches the status, and so the stamp.
    zub::reactive::Effect::create_in_phase(
        [status = resource.status_signal(), last_loaded] {
            CardResource::Status now = status.get();
            if (now.state.kind == CardResource::Kind::Ready && now.state.value)
                *last_loaded = now.state.value->stamp;
        },
        1);
    return AsyncDataCard { source, fail, request, last_loaded, resource };
}

}
