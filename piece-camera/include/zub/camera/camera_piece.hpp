#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/trigger.hpp>

// A live camera viewfinder in a page. The piece builds one "zub.piece.camera" node and talks to its
// renderer only through node updates (commands out) and the node's events (states and photos in).
namespace zub::camera {

using zub::core::NodeId;

inline constexpr std::string_view CAMERA_KIND = "zub.piece.camera";

// The camera's state as the renderer reports it; Error carries the renderer's text.
struct CameraState {
    enum class Kind : uint8_t { Idle, Starting, Running, Unavailable, Denied, Error };
    Kind kind { Kind::Idle };
    std::string message; // Error only

    static CameraState error(std::string message) { return { Kind::Error, std::move(message) }; }
    bool operator==(const CameraState&) const = default;
};

// "idle", "starting", "running", "unavailable", "denied" or "error".
std::string_view state_label(const CameraState& state);

// Handed to the renderer with Start; its meaning is the renderer's.
struct ViewfinderOptions {
    uint8_t mode { 0 };
    std::vector<double> values;
    bool operator==(const ViewfinderOptions&) const = default;
};

// What the piece sends to its node after creation.
struct CameraPieceCommand {
    enum class Tag : uint8_t { Start = 0, Stop = 1, Capture = 2, SetFlag = 3, Text = 4 };
    Tag tag { Tag::Start };
    bool flag { false }; // SetFlag
    std::string text; // Text
    ViewfinderOptions options; // Start
    bool operator==(const CameraPieceCommand&) const = default;
};

// The node's creation record: byte 0 the initial second flag (which camera faces), byte 1 the
// initial active flag.
struct CameraProps {
    uint8_t facing { 0 };
    uint8_t active { 0 };
    bool operator==(const CameraProps&) const = default;
};

struct Photo {
    std::string location;
    uint32_t width { 0 };
    uint32_t height { 0 };
    bool operator==(const Photo&) const = default;
};

using PhotoCallback = std::function<void(const Photo& photo)>;

struct CameraInputs {
    // Whether the viewfinder runs.
    pieces::ValueSource<bool> active { false };
    // The second flag: which camera faces the scene.
    pieces::ValueSource<bool> facing { false };
    // Each notification after the build takes a photo.
    std::optional<zub::reactive::Trigger> capture;
    ViewfinderOptions options;
    // Written with each new state the renderer reports.
    std::optional<pieces::Binding<CameraState>> state;
    // Called with each photo taken.
    std::optional<PhotoCallback> on_photo;
};

// Builds the piece under `parent` in the current scope and answers its node; its effects and its
// event handler end with that scope.
NodeId build_camera(NodeId parent, CameraInputs inputs);

// The same as a piece for containers.
pieces::BoxedPiece camera(CameraInputs inputs);

// An event number as a code: truncated toward zero, saturated to the i32 range, NaN as 0.
int32_t event_code(double number);

// The photo in an event text "location␟width␟height" (U+001F); none when the location is empty.
std::optional<Photo> decode_photo(std::string_view text);

// One size part: trimmed, one optional '+', decimal digits within u32; anything else is 0.
uint32_t parse_size(std::string_view part);

}
