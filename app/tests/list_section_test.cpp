#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <vitrello/pages/list_section.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/signal.hpp>

#include "app_fixture.hpp"

namespace vitrello::test {
namespace {

    using ListSection = AppTest;

    TEST_F(ListSection, TheHeaderIdNamesTheFirstItemOfItsSectionOf25)
    {
        zub::core::NewNode header;
        header.kind = "zub.container";
        header.layout = std::make_shared<zub::core::NativeSizeLayout>();
        header.create_native = true;
        zub::core::NodeId node = zub::core::append_new_node(tree->root(), std::move(header));
        auto item = zub::reactive::Signal<int64_t>::create(1);
        pages::list::bind_section_element_id(node, item);
        struct Case {
            int64_t item;
            const char* id;
        } cases[] = {
            { 1, "list_section:1" },
            { 25, "list_section:1" },
            { 26, "list_section:26" },
            { 0, "list_section:1" },
            { 50, "list_section:26" },
            { 51, "list_section:51" },
            { -23, "list_section:1" },
            { -24, "list_section:-24" },
            { -49, "list_section:-49" },
        };
        for (const Case& c : cases) {
            item.set(c.item);
            zub::reactive::drain_effects();
            EXPECT_EQ(tree->element_id(node), std::optional<std::string>(c.id)) << c.item;
        }
        EXPECT_EQ(pages::list::section_first_item(std::numeric_limits<int64_t>::min()),
            pages::list::section_first_item(std::numeric_limits<int64_t>::min() + 1));
    }

}
}
