#include <zub/core/automation/element_ids.hpp>

#include "step_support.hpp"
#include "steps.hpp"

namespace zub::script::steps {

Reply id_catalog()
{
    auto catalog = core::element_catalog();
    if (!catalog.is_ok())
        return failure(catalog.error(), false);
    Json declarations = Json::array();
    for (const core::ElementCatalogEntry& entry : catalog.value()) {
        Json item = Json::object();
        item["family"] = entry.family;
        item["keyed"] = entry.keyed;
        item["locations"] = entry.locations;
        item["package"] = entry.package;
        item["version"] = entry.version;
        declarations.push_back(std::move(item));
    }
    Json document = Json::object();
    document["declarations"] = std::move(declarations);
    document["schema_version"] = 1u;
    Reply reply;
    reply.data = std::move(document);
    return reply;
}

}
