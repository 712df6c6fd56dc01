#include <zub/gtk/toolkit/renderers.hpp>

#include <zub/reactive/log.hpp>

#include "toolkit/built_in_renderers.hpp"

namespace zub::gtk {

namespace {
    std::vector<RendererMaker>& table_storage()
    {
        static std::vector<RendererMaker> table;
        return table;
    }

    void warn_duplicate(std::string_view kind)
    {
        zub::log::warn("zub_spec", "duplicate renderer for piece kind {} — later registration wins", kind);
    }
}

RendererRegistration::RendererRegistration(RendererMaker make) { table_storage().push_back(make); }

const std::vector<RendererMaker>& renderer_table() { return table_storage(); }

RendererMap build_renderer_registry(const std::vector<RendererMaker>& table)
{
    RendererMap map;
    for (RendererMaker make : table) {
        RendererEntry entry = make();
        if (!map.insert_or_assign(entry.kind, entry).second)
            warn_duplicate(entry.kind);
    }
    return map;
}

RendererMap with_built_in_renderers(RendererMap renderers)
{
    RendererMap map;
    for (auto family : { &control_renderers, &container_renderers, &list_renderers, &drawing_renderers })
        for (const RendererEntry& entry : family())
            map.insert_or_assign(entry.kind, entry);
    for (const auto& [kind, entry] : renderers)
        if (!map.insert_or_assign(kind, entry).second)
            warn_duplicate(kind);
    return map;
}

}
