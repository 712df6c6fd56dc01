#pragma once

#include <functional>
#include <optional>

#include <zub/spec/transfer.hpp>

// What a drag source holds: asked at the start point of a drag (widget coordinates) for the payload
// it hands out; none starts no drag. A node's drag provider carries one of these, and its drop
// target record's handlers carry a DropTarget.
namespace zub::spec {

using DragPayloadProvider = std::function<std::optional<TransferPayload>(double x, double y)>;

}
