#include <zub/gtk/toolkit/renderers.hpp>

#include <zub/reactive/log.hpp>

namespace zub::gtk {

namespace {
    std::vector<RendererMaker>& table_storage()
    {
        static std::vector<RendererMaker> table;
        return table;
    }
}

RendererRegistration::RendererRegistration(RendererMaker make) { table_storage().push_back(make); }

const std::vector<RendererMaker>& renderer_table() { return table_storage(); }

RendererMap build_renderer_registry(const std::vector<RendererMaker>& table)
{
    RendererMap map;
    for (RendererMaker make : table) {
        RendererEntry entry = make();
        auto [it, inserted] = map.insert_or_assign(entry.kind, entry);
        if (!inserted)
            zub::log::warn(
                "zub_spec", "duplicate renderer for piece kind {} — later registration wins", entry.kind);
        (void)it;
    }
    return map;
}

}
