#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <zub/reactive/async_data.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/task.hpp>

// The network page's asynchronous-data card: each press of its load button starts a request that
// answers 600 ms later with the card's source text, or fails while the card's fail switch is on.
// A newer request replaces one still waiting, which then leaves no trace.
namespace vitrello::pages::network {

inline constexpr uint32_t ASYNC_CARD_DELAY_MS = 600;

// What a request that succeeded loaded: the source text when it started and its stamp.
struct LoadedText {
    std::string text;
    uint64_t stamp { 0 };
    bool operator==(const LoadedText&) const = default;
};

using CardResource = zub::reactive::AsyncData<uint64_t, LoadedText, std::string>;

struct AsyncDataCard {
    zub::reactive::Signal<std::string> source;
    zub::reactive::Signal<bool> fail;
    // The stamp of the request wanted: 0 for none, raised by one for every load.
    zub::reactive::Signal<uint64_t> request;
    // The stamp of the last request that loaded.
    std::shared_ptr<std::optional<uint64_t>> last_loaded;
    CardResource resource;
};

// The card's request body: waits, then answers with what it was given when it started.
zub::Task<zub::Result<LoadedText, std::string>> load_after_delay(std::string text, bool fail, uint64_t stamp);

// The card's signals and its resource in the current scope.
AsyncDataCard async_data_card(std::string source_text);

}
