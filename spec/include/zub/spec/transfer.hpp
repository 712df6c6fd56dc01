#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zub/reactive/scope.hpp>

// The drag-and-drop payload, its binary form "application/vnd.zub.transfer", and drop targets.
namespace zub::spec {

inline constexpr std::string_view TRANSFER_MIME = "application/vnd.zub.transfer";
inline constexpr size_t TRANSFER_MAX_BYTES = 67108864; // 64 MiB
inline constexpr size_t TRANSFER_MAX_ITEMS = 256;
inline constexpr size_t TRANSFER_MAX_REPRESENTATIONS = 32;

using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct TransferRepresentation {
    std::string mime_type;
    SharedBytes data;
};

struct TransferItem {
    std::vector<TransferRepresentation> representations;

    // The data of the first representation whose type equals `mime_type` byte for byte.
    std::optional<std::span<const uint8_t>> data_for(std::string_view mime_type) const;
};

struct TransferPayload {
    std::vector<TransferItem> items;
};

// Shorter than 256 bytes, exactly one inner "/", only letters, digits and ! # $ & + - . / ^ _.
bool is_valid_mime_type(std::string_view text);

// The blob, or none when the payload breaks a rule (item and representation counts, a type that
// is invalid, repeated in its item or TRANSFER_MIME itself, a blob over 64 MiB).
std::optional<std::vector<uint8_t>> transfer_encode(const TransferPayload& payload);

// The payload, or none for any malformed input; never reads past the end of `bytes`.
std::optional<TransferPayload> transfer_decode(std::span<const uint8_t> bytes);

// Local paths (byte strings) of a "text/uri-list" document: 1 to 256 file:// URIs, or none.
std::optional<std::vector<std::string>> parse_uri_list_paths(std::span<const uint8_t> bytes);

// Every representation type in the payload once, in order of first appearance.
std::vector<std::string> payload_mime_types(const TransferPayload& payload);

bool offer_has_type(const std::vector<std::string>& mime_types, std::string_view type);

struct DropOffer {
    std::vector<std::string> mime_types;
    std::vector<uint8_t> operations; // 0 none, 1 copy
    double x { 0 };
    double y { 0 };
    bool local { false };
};

struct DropEvent {
    TransferPayload items;
    double x { 0 };
    double y { 0 };
    bool local { false };
    uint8_t operation { 0 };
};

struct DropTarget {
    // The drop handler of a new target until its owner installs its own: lets the dropped items
    // go and answers false, so the drop is not taken.
    static bool default_drop_handler(DropEvent event);

    std::vector<std::string> accepted_types;
    std::function<bool(DropEvent)> on_drop { &DropTarget::default_drop_handler };
    std::shared_ptr<bool> hovering { std::make_shared<bool>(false) };
    std::function<uint8_t(const DropOffer&)> accept;
    std::function<void(const DropOffer&)> on_enter;
    std::function<void()> on_leave;
};

// The operation a hover asks for (0 refuses); keeps `hovering` and calls on_enter / on_leave on
// its edges. Callbacks run inside the process's panic guard.
uint8_t drop_target_hover(const DropTarget& target, const DropOffer& offer);
void drop_target_leave(const DropTarget& target);
// Hands the payload to on_drop when an allowed operation matches; answers whether it was handled.
bool drop_target_drop(const DropTarget& target, const DropOffer& offer, TransferPayload payload);

// The owner-scope guard of the piece that declares a drop target: the decorator that attaches the
// target creates it, and the piece's scope clears `alive` when it is disposed.
struct DropScopeGuard {
    bool alive { true };
    reactive::ScopeKey scope {};
};

// The target with each callback bound to the guard: run only while the guard is alive, with its
// scope current (reactive::with_scope); otherwise the neutral answer (operation 0, not handled).
DropTarget bind_drop_target(DropTarget description, std::shared_ptr<DropScopeGuard> guard);

}
