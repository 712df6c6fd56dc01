#include "records/item_list.hpp"

#include <zub/auth/record_reader.hpp>

namespace vitrello {

namespace {

    using zub::auth::MemberKind;
    using zub::auth::MemberShape;
    using zub::auth::RecordShape;

    constexpr MemberShape ITEM_MEMBERS[] = {
        { "id", MemberKind::Unsigned },
        { "name", MemberKind::String },
        { "done", MemberKind::Boolean },
    };

    void* item_member(void* record, size_t index)
    {
        auto* item = static_cast<Item*>(record);
        switch (index) {
        case 0:
            return &item->id;
        case 1:
            return &item->name;
        default:
            return &item->done;
        }
    }

    const RecordShape ITEM_SHAPE { "struct Item", "struct Item with 3 elements", ITEM_MEMBERS, item_member };

    void* append_item(void* list)
    {
        auto* items = static_cast<std::vector<Item>*>(list);
        return &items->emplace_back();
    }

}

zub::Result<std::vector<Item>, std::string> read_item_list(std::string_view text)
{
    std::vector<Item> items;
    if (auto read = zub::auth::read_record_list(text, ITEM_SHAPE, append_item, &items); read.is_err())
        return zub::Err { read.error() };
    return items;
}

}
