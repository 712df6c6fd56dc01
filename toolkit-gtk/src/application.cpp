#include <zub/gtk/application.hpp>

#include <cstdlib>

#include <gio/gio.h>

#include <zub/reactive/log.hpp>

namespace zub::gtk {

std::string application_id()
{
    const char* value = std::getenv("ZUB_APP_ID");
    if (!value)
        return GENERIC_APPLICATION_ID;
    if (*value == '\0' || !g_utf8_validate(value, -1, nullptr) || !g_application_id_is_valid(value)) {
        // The text is not echoed raw: it may hold bytes that are not text.
        gchar* shown = g_strescape(value, nullptr);
        zub::log::warn("zub_toolkit_gtk", "ZUB_APP_ID \"{}\" is not a valid application id; using {}", shown,
            GENERIC_APPLICATION_ID);
        g_free(shown);
        return GENERIC_APPLICATION_ID;
    }
    return value;
}

}
