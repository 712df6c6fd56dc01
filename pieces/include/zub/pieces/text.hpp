#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <zub/localization/localized_string.hpp>
#include <zub/pieces/value_source.hpp>

// Text arguments of the piece builders: fixed text, a closure computing it, or a localized message
// reference, each ending as a TextSource.
namespace zub::pieces {

// A dynamic source that resolves the message on every evaluation: in the current locale, with
// the current values of its signal arguments (all read tracked, so a binding follows them).
TextSource localized(zub::localization::LocalizedString message);

// Whatever a builder accepts where it shows text.
struct TextArg {
    TextSource source;

    TextArg(const char* text)
        : source(std::string(text))
    {
    }
    TextArg(std::string text)
        : source(std::move(text))
    {
    }
    TextArg(std::string_view text)
        : source(std::string(text))
    {
    }
    TextArg(TextSource text)
        : source(std::move(text))
    {
    }
    TextArg(zub::localization::LocalizedString message)
        : source(localized(std::move(message)))
    {
    }
    template <class F>
    requires(
        std::is_invocable_r_v<std::string,
            F&> && !std::is_convertible_v<F, std::string> && !std::is_convertible_v<F, std::string_view> && !std::is_same_v<std::remove_cvref_t<F>, TextSource>)
        TextArg(F closure)
        : source(TextSource::dynamic(std::move(closure)))
    {
    }
};

}
