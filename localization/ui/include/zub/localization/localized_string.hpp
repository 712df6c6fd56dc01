#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/localization/localizer.hpp>

namespace zub::localization {

// A message key with its named arguments and, for a piece library's messages, its private
// catalog: the form in which every catalog text travels until a piece shows it.
class LocalizedString {
public:
    explicit LocalizedString(std::string_view key)
        : m_key(key)
    {
    }

    // A message of a piece library's private catalog; the catalog is registered on first use.
    static LocalizedString in_catalog(const Catalog& catalog, std::string_view key);

    // Appends a named argument (a name given twice keeps both, in order).
    LocalizedString&& arg(std::string_view name, MessageArg value) &&
    {
        m_args.emplace_back(std::string(name), std::move(value));
        return std::move(*this);
    }
    LocalizedString& arg(std::string_view name, MessageArg value) &
    {
        m_args.emplace_back(std::string(name), std::move(value));
        return *this;
    }

    // The message in the current locale (a tracked read of the locale), arguments substituted.
    std::string resolve() const;
    // Resolves and releases the value.
    std::string into_string() &&;

    const std::string& key() const { return m_key; }
    const MessageArgs& args() const { return m_args; }
    const Catalog* catalog() const { return m_catalog; }

private:
    std::string m_key;
    MessageArgs m_args;
    const Catalog* m_catalog { nullptr };
};

// Installs the application's catalogs and answers whether the starting locale is written right
// to left (the caller records that as the layout direction).
bool install_localization(std::string_view default_locale, CatalogTable catalogs);

}
