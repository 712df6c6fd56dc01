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

// The start-up call: installs the application's catalogs, negotiates the starting locale and
// records whether it is written right to left as the layout direction (fixed from then on; a
// later locale switch changes texts only). Answers that direction. Call it qualified: argument-
// dependent lookup also finds the localizer's own step, which records nothing.
bool install_localization(std::string_view default_locale, zub::localization::CatalogTable catalogs);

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
