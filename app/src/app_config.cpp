#include <vitrello/app_config.hpp>

#include <vitrello/messages.hpp>
#include <zub/process/identity.hpp>

namespace vitrello {

zub::spec::AppConfig app_config_base()
{
    zub::spec::AppConfig config = zub::spec::AppConfig::make_default();
    zub::spec::AppConfig::Localization localization;
    localization.base_locale = "en";
    for (const zub::localization::CatalogSource& entry : app_catalog())
        localization.catalogs.emplace_back(std::string(entry.locale), std::string(entry.source));
    config.localization = std::move(localization);
    config.title_fn = &localized_app_title;
    config.size = { 1000, 720 };
    config.version = "0.6.1";
    return config;
}

zub::spec::AppConfig app_config()
{
    zub::spec::AppConfig config = app_config_base();
    config.size = { 1000, 720 };
    config.min_size = zub::spec::SizePair { 640, 480 };
    config.name = std::string("Vitrello");
    config.app_id = std::string(zub::process::BUILT_IN_APP_ID);
    return config;
}

std::string localized_app_title() { return msg::app_title().resolve(); }

}
