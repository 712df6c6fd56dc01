#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <zub/spec/transfer.hpp>

// Drag and drop on node widgets: a drag source offers the transfer format first and the first
// item's own types after it; a drop target accepts the node's types and the transfer format,
// reads a drop in chunks up to the transfer size limit within a time limit, and delivers it.
namespace zub::gtk {

inline constexpr size_t DROP_READ_CHUNK = 65536;
inline constexpr unsigned DROP_READ_MILLISECONDS = 30000;
inline constexpr const char* DRAG_SOURCE_CONTROLLER = "zub-drag-source";
inline constexpr const char* DROP_TARGET_CONTROLLER = "zub-drop-target";

// The content a drag offers for `payload`: the transfer format, then each representation of the
// first item; none when the payload cannot be encoded. The caller owns the provider.
GdkContentProvider* drag_content(const zub::spec::TransferPayload& payload);

// The types a drop is asked for, in order of preference: the transfer format, then the accepted.
std::vector<std::string> drop_read_preference(const std::vector<std::string>& accepted);

// Reads `stream` (in the type GDK chose) to its end on the main context in chunks, then calls
// `done` once with the payload: the transfer format decoded, any other type as one item of one
// representation. None past `limit` bytes, on a read error, or when `timeout_ms` pass first.
using DropReadDone = std::function<void(std::optional<zub::spec::TransferPayload>)>;
void read_drop_stream(
    GInputStream* stream, std::string mime_type, size_t limit, unsigned timeout_ms, DropReadDone done);

}
