#include <zub/pieces/text.hpp>

namespace zub::pieces {

TextSource localized(zub::localization::LocalizedString message)
{
    return TextSource::dynamic([message = std::move(message)] { return message.resolve(); });
}

}
