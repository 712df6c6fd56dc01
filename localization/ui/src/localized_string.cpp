#include <zub/localization/localized_string.hpp>

namespace zub::localization {

LocalizedString LocalizedString::in_catalog(const Catalog& catalog, std::string_view key)
{
    register_catalog(catalog);
    LocalizedString value(key);
    value.m_catalog = &catalog;
    return value;
}

std::string LocalizedString::resolve() const
{
    std::string locale = current_locale();
    if (m_catalog)
        return format_in_catalog(*m_catalog, locale, m_key, m_args);
    return format_message(locale, m_key, m_args);
}

std::string LocalizedString::into_string() &&
{
    LocalizedString consumed(std::move(*this));
    return consumed.resolve();
}

bool install_localization(std::string_view default_locale, CatalogTable catalogs)
{
    install_app_catalogs(default_locale, catalogs);
    // Read without subscribing: the direction is decided once, at start-up.
    return language_is_right_to_left(locale_signal().get_untracked());
}

}
