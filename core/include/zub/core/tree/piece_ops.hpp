#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/tree/node_id.hpp>

// Named operations per node kind: a native piece registers an operation for its kind, and anyone
// holding a node of that kind (automation above all) invokes it by name without knowing the piece.
// Also the small collectors custom layouts use to measure their children.
namespace zub::core {

// What an operation answers: a result text, or the text of its failure.
struct PieceOutcome {
    PieceOutcome(std::string result)
        : text(std::move(result))
    {
    }
    PieceOutcome(const char* result)
        : text(result)
    {
    }
    static PieceOutcome failure(std::string error)
    {
        PieceOutcome outcome(std::move(error));
        outcome.failed = true;
        return outcome;
    }
    std::string text;
    bool failed { false };
};

// Called with the operation's outcome, at once or later.
using PieceReply = std::function<void(PieceOutcome)>;

// The operation a web view registers for its kinds: the argument is a script, the outcome the
// JSON text of the script's value or the engine's error.
inline constexpr std::string_view WEB_EVAL_OP = "zub.webview.eval";
using PieceOp
    = std::shared_ptr<const std::function<void(NodeId node, const std::string& argument, PieceReply reply)>>;

// Stores the operation under (kind, name), answering the one it replaced.
std::optional<PieceOp> insert_piece_op(std::string kind, std::string name, PieceOp op);
std::optional<PieceOp> lookup_piece_op(std::string_view kind, std::string_view name);
void register_piece_op(std::string kind, std::string name, PieceOp op);

// Runs the operation registered for the node's kind under the name. False, with the reply dropped
// uncalled, when the node is gone or its kind has no such operation.
bool invoke_piece_op(NodeId node, std::string_view name, const std::string& argument, PieceReply reply);

// Each child's size with no proposal.
std::vector<Size> measure_children(LayoutHost& host, const std::vector<NodeId>& children);
// (width, the child's height at that width) for each child; the width the child answers is ignored.
std::vector<Size> measure_children_at_width(
    LayoutHost& host, const std::vector<NodeId>& children, double width);
// The children of [first, last), each at its own (width, height).
std::vector<Size> measure_children_at(LayoutHost& host, const std::vector<NodeId>& children, size_t first,
    size_t last, const std::vector<Size>& sizes);
// Each child's share of free space: the weight of a child that stretches (expands along the
// layout's axis and is no spacer), 1 when that weight is not above 0 (or NaN); 0 for the others.
std::vector<double> child_weights(LayoutHost& host, const std::vector<NodeId>& children);
// The indices of [start, end) whose flag is 1, ascending. An end past the flags panics.
std::vector<size_t> flagged_indices(const std::vector<uint8_t>& flags, size_t start, size_t end);

}
