#include <vitrello/pages/list_section.hpp>

#include <limits>

#include <zub/core/automation/element_ids.hpp>
#include <zub/pieces/element_id_binding.hpp>

namespace vitrello::pages::list {

namespace {
    constexpr int64_t SECTION_SIZE = 25;

    const zub::core::ElementDeclarationRegistration section_ids { { "list_section", "zub-vitrello", "0.6.1",
        "", 0, true } };
}

int64_t section_first_item(int64_t item)
{
    // Division truncates toward zero, so item 0 lands in the first section. The lowest integer
    // has no predecessor; it divides by the section size as its predecessor would.
    int64_t before = item == std::numeric_limits<int64_t>::min() ? item : item - 1;
    return before / SECTION_SIZE * SECTION_SIZE + 1;
}

void bind_section_element_id(zub::core::NodeId node, zub::reactive::Signal<int64_t> item)
{
    zub::pieces::bind_element_id(node, [item] {
        return zub::pieces::keyed_element_id(section_ids.declaration().id, section_first_item(item.get()));
    });
}

}
