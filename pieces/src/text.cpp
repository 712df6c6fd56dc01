#include <zub/core/environment/launch_env.hpp>
#include <zub/pieces/text.hpp>

namespace zub::pieces {

TextSource localized(zub::localization::LocalizedString message)
{
    return TextSource::dynamic([message = std::move(message)] { return message.resolve(); });
}

bool install_localization(std::string_view default_locale, zub::localization::CatalogTable catalogs)
{
    bool right_to_left = zub::localization::install_localization(default_locale, catalogs);
    zub::core::set_right_to_left(right_to_left);
    return right_to_left;
}

}
