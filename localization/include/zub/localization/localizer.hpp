#pragma once

// The per-thread localizer: the current locale, the framework's core catalog, the application's
// catalogs and the private catalogs of piece libraries, and message formatting through the
// fallback chain. Everything here runs on the UI thread; another thread gets its own localizer
// with the core catalog only.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <zub/localization/fluent_bundle.hpp>
#include <zub/localization/fluent_functions.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::localization {

// One locale of a catalog table: its tag exactly as written and the complete Fluent source.
struct CatalogSource {
    std::string_view locale;
    std::string_view source;
};

using CatalogTable = std::span<const CatalogSource>;

// A piece library's private catalog. Declared once as a static record; the localizer knows it by
// its address, so two records with the same name are two catalogs.
struct Catalog {
    std::string_view name;
    std::string_view default_locale;
    CatalogTable entries;
};

// Locale tag (as written in the table) → bundle.
using BundleMap = std::unordered_map<std::string, std::unique_ptr<fluent::Bundle>>;

// One bundle per table entry, in table order (a later entry with the same tag replaces the
// earlier one), each with NUMBER, DATETIME and the locale's number and date formatting. A source
// with syntax errors logs one warning and keeps every entry that parsed.
BundleMap build_bundles(CatalogTable table);

// A message argument: a text or a number (dates travel as seconds since the epoch or ISO text),
// or a signal of text, integer or number read (tracked) when the message is formatted, so that
// a formatting effect also depends on it.
class MessageArg {
public:
    MessageArg(std::string text)
        : m_value(std::move(text))
    {
    }
    MessageArg(const char* text)
        : m_value(std::string(text))
    {
    }
    MessageArg(std::string_view text)
        : m_value(std::string(text))
    {
    }
    MessageArg(double number)
        : m_value(number)
    {
    }
    MessageArg(int64_t integer)
        : m_value(static_cast<double>(integer))
    {
    }
    MessageArg(int integer)
        : m_value(static_cast<double>(integer))
    {
    }
    MessageArg(reactive::Signal<std::string> signal)
        : m_value(signal)
    {
    }
    MessageArg(reactive::Signal<int64_t> signal)
        : m_value(signal)
    {
    }
    MessageArg(reactive::Signal<double> signal)
        : m_value(signal)
    {
    }

    fluent::Value to_fluent_value() const;

private:
    std::variant<std::string, double, reactive::Signal<std::string>, reactive::Signal<int64_t>,
        reactive::Signal<double>>
        m_value;
};

using MessageArgs = std::vector<std::pair<std::string, MessageArg>>;

// The current-locale signal, owned by the thread's root scope.
reactive::Signal<std::string> locale_signal();
// The current locale tag (a tracked read of the locale: a formatting effect depends on it).
std::string current_locale();
// Makes `tag` current, every "_" turned into "-". Notifies readers even when unchanged.
void set_locale(std::string_view tag);

void register_catalog(const Catalog& catalog);
// Installs the application's catalogs, stores the default locale and negotiates the starting
// locale from ZUB_LOCALE or the system locales. May run again; each run repeats the negotiation.
void install_app_catalogs(std::string_view default_locale, CatalogTable table);
// Records the platform's preferred locales in order, dropping exact duplicates.
void set_system_locales(std::span<const std::string> tags);
std::vector<std::string> system_locales();
std::string default_locale();

// The first candidate that a bundle accepts (the tag, its tag without "-u-" extension, or its
// primary language), or a pseudo-locale; the application map is searched when it holds any
// bundle, otherwise the core map.
std::optional<std::string> negotiate_system_locale(
    std::span<const std::string> candidates, const BundleMap& app_bundles, const BundleMap& core_bundles);

// The tag cut before its first "-u-".
std::string_view strip_unicode_extension(std::string_view tag);
// The text before the first "-" (the whole tag without one).
std::string_view primary_language(std::string_view tag);
// Longer than two characters and ending in "-XA" (en-XA, ar-XA).
bool is_pseudo_locale(std::string_view tag);
// Whether the tag's primary language is written right to left (ar, he, fa, ur …).
bool language_is_right_to_left(std::string_view tag);

// A message in `locale` from the application catalogs, then the core catalog; "cat::key" keys go
// to the registered private catalog of that name. Never fails: a message found nowhere is its key
// between "⟨" and "⟩".
std::string format_message(std::string_view locale, std::string_view key, const MessageArgs& arguments = {});
std::string format_in_catalog(
    const Catalog& catalog, std::string_view locale, std::string_view key, const MessageArgs& arguments = {});
// A message without arguments in the current locale.
std::string localize(std::string_view key);

// Accents the twelve vowels A E I O U Y a e i o u y; everything else is copied.
std::string pseudo_localize(std::string_view text);
// Removes U+2068 and U+2069.
std::string strip_isolation_marks(std::string_view text);

// The framework's own catalog: en, fr, es, de, ja, zh, ar.
CatalogTable core_catalog();

}
