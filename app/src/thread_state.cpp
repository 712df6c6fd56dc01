#include <vitrello/thread_state.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello {

namespace detail {
    void abort_released_slot(const char* name)
    {
        std::fprintf(stderr, "zub: the per-thread slot \"%s\" was used after its thread released it\n", name);
        std::fflush(stderr);
        std::abort();
    }
}

namespace {
    constexpr uint64_t GOLDEN_RATIO = 0x9e3779b97f4a7c15ull;

    struct AppContext {
        uint64_t random { 0 };
        uint64_t golden { GOLDEN_RATIO };
    };
    struct AppContextSlot {
        using Value = AppContext;
        static constexpr const char* NAME = "application context";
        static Value make() { return {}; }
    };

    struct PageContextSlot {
        using Value = std::optional<PageContext>;
        static constexpr const char* NAME = "page context";
        static Value make() { return std::nullopt; }
    };

    template <uint8_t Initial> zub::reactive::Signal<uint8_t> root_choice()
    {
        return zub::reactive::with_scope(
            zub::reactive::root_scope(), [] { return zub::reactive::Signal<uint8_t>::create(Initial); });
    }
    struct ChartsSelectionSlot {
        using Value = zub::reactive::Signal<uint8_t>;
        static constexpr const char* NAME = "charts page selection";
        static Value make() { return root_choice<0>(); }
    };
    struct AnimationSelectionSlot {
        using Value = zub::reactive::Signal<uint8_t>;
        static constexpr const char* NAME = "animation gallery selection";
        static Value make() { return root_choice<8>(); }
    };

    struct EmbeddedWebStatusSlot {
        using Value = zub::reactive::Signal<pages::webview::EmbeddedStatus>;
        static constexpr const char* NAME = "embedded web page state";
        static Value make()
        {
            return zub::reactive::with_scope(
                zub::reactive::root_scope(), [] { return Value::create(pages::webview::EmbeddedStatus {}); });
        }
    };

    struct ImagesClientSlot {
        using Value = zub::http::Client;
        static constexpr const char* NAME = "images page client";
        static Value make() { return zub::http::Client::create(); }
    };
}

double next_random()
{
    AppContext& context = thread_slot<AppContextSlot>();
    uint64_t state = context.random;
    if (state == 0) {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        auto millis = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        state = (millis * context.golden) | 1u;
    }
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    context.random = state;
    return double(state >> 11) * 0x1.0p-53;
}

uint64_t random_state() { return thread_slot<AppContextSlot>().random; }

std::optional<PageContext> page_context() { return thread_slot<PageContextSlot>(); }

std::optional<PageContext> replace_page_context(std::optional<PageContext> context)
{
    return std::exchange(thread_slot<PageContextSlot>(), std::move(context));
}

zub::spec::Rgba card_accent()
{
    const std::optional<PageContext>& context = thread_slot<PageContextSlot>();
    return context ? context->accent : DEFAULT_ACCENT;
}

zub::reactive::Signal<uint8_t> charts_selection() { return thread_slot<ChartsSelectionSlot>(); }
zub::reactive::Signal<uint8_t> animation_selection() { return thread_slot<AnimationSelectionSlot>(); }
zub::reactive::Signal<pages::webview::EmbeddedStatus> embedded_web_status()
{
    return thread_slot<EmbeddedWebStatusSlot>();
}

const zub::http::Client& images_client() { return thread_slot<ImagesClientSlot>(); }

}
