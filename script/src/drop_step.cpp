// The drop verb: a payload of files and text handed to the drop target of the element or of its
// nearest ancestor that has one, as a drag from another application would.

#include <memory>
#include <typeinfo>

#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/spec/transfer.hpp>

#include "step_support.hpp"
#include "steps.hpp"

namespace zub::script::steps {

namespace {

    std::shared_ptr<const spec::DropTarget> drop_target_of(const core::PieceValue& value)
    {
        if (!value.data || !value.type || *value.type != typeid(spec::DropTarget))
            return nullptr;
        return std::static_pointer_cast<const spec::DropTarget>(value.data);
    }

    // The first registered target from the node up to the root.
    std::shared_ptr<const spec::DropTarget> nearest_drop_target(NodeId node)
    {
        return core::with_tree([&](core::NativeTree& tree) -> std::shared_ptr<const spec::DropTarget> {
            std::optional<NodeId> at = node;
            for (int depth = 0; at && depth < 4096; ++depth) {
                if (std::optional<core::DropTargetRecord> record = tree.drop_target(*at))
                    if (auto target = drop_target_of(record->handlers))
                        return target;
                std::optional<NodeId> parent = tree.parent(*at);
                if (parent && *parent == *at)
                    break;
                at = parent;
            }
            return nullptr;
        });
    }

    spec::SharedBytes bytes_of(std::string_view text)
    {
        return std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
    }

    spec::TransferPayload drop_payload(
        const std::vector<std::string>& files, const std::optional<std::string>& text)
    {
        spec::TransferItem item;
        if (!files.empty()) {
            std::string list;
            for (const std::string& path : files)
                list += "file://" + path + "\r\n";
            item.representations.push_back({ "text/uri-list", bytes_of(list) });
        }
        if (text)
            item.representations.push_back({ "text/plain", bytes_of(*text) });
        spec::TransferPayload payload;
        payload.items.push_back(std::move(item));
        return payload;
    }

}

Reply drop(const Step::Drop& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    std::shared_ptr<const spec::DropTarget> target = nearest_drop_target(node.value());
    if (!target)
        return failure(q(step.id) + " has no drop target", true);
    spec::TransferPayload payload = drop_payload(step.files, step.text);
    Point at = element_point(node.value(), step.at);
    spec::DropOffer offer { spec::payload_mime_types(payload), { 1, 2, 3 }, at.x, at.y, false };
    std::string phase = step.phase.value_or("drop");
    if (phase == "drop") {
        if (!spec::drop_target_drop(*target, offer, std::move(payload)))
            return failure(q(step.id) + " refused the drop", false);
    } else if (phase == "enter") {
        if (spec::drop_target_hover(*target, offer) == 0)
            return failure(q(step.id) + " refuses this drag", false);
    } else if (phase == "leave") {
        spec::drop_target_leave(*target);
    } else {
        return failure("unknown drop phase " + q(phase) + " (enter, leave or drop)", false);
    }
    reactive::drain_effects();
    return Reply::success();
}

}
