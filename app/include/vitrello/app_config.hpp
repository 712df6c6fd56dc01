#pragma once

#include <string>

#include <zub/localization/localizer.hpp>
#include <zub/spec/app_defaults.hpp>

// The configuration Vitrello launches with.
namespace vitrello {

// The application's catalogs, embedded at build time: ar, en, fr, zh-CN, in that order.
zub::localization::CatalogTable app_catalog();

// The framework's defaults with the application's localization (base "en" and its catalogs), the
// title function, the size 1000 x 720 and the version "0.6.1".
zub::spec::AppConfig app_config_base();

// app_config_base with the minimum size 640 x 480 and the name "Vitrello". The title stays the
// framework's default: launch replaces it with the title function's text.
zub::spec::AppConfig app_config();

// The message "app_title" in the current locale.
std::string localized_app_title();

}
