#include <zub/preferences/bind.hpp>
#include <zub/preferences/text.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/untrack.hpp>

#include <optional>

namespace zub::preferences {

namespace {

    template <class T, class Encode> struct Persist {
        std::string key;
        reactive::Signal<T> signal;
        Encode encode;
        std::optional<T> previous {};

        void operator()()
        {
            T value = signal.get();
            const bool first = !previous.has_value();
            previous = value;
            if (first)
                return;
            reactive::untrack([&] { set_string(key, encode(value)); });
        }
    };

    template <class T, class Encode>
    void persist(std::string_view key, reactive::Signal<T> signal, Encode encode)
    {
        reactive::Effect::create_in_phase(Persist<T, Encode> { std::string(key), signal, encode }, 1);
    }

}

void persist_string(std::string_view key, reactive::Signal<std::string> signal)
{
    if (auto text = get_string(key))
        signal.set(std::move(*text));
    persist(key, signal, [](const std::string& value) { return value; });
}

void persist_bool(std::string_view key, reactive::Signal<bool> signal)
{
    if (auto text = get_string(key)) {
        if (*text == "true")
            signal.set(true);
        else if (*text == "false")
            signal.set(false);
    }
    persist(key, signal, [](bool value) { return std::string(value ? "true" : "false"); });
}

}
