#include <zub/camera/camera_piece.hpp>

#include <cmath>
#include <limits>
#include <memory>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::camera {

namespace {

    using zub::reactive::Effect;
    using zub::reactive::Signal;

    using StateCell = Signal<std::shared_ptr<const pieces::Binding<CameraState>>>;
    using PhotoCell = Signal<std::shared_ptr<const PhotoCallback>>;

    constexpr char UNIT_SEPARATOR = '\x1f';

    void send(NodeId node, CameraPieceCommand command)
    {
        zub::core::with_tree_update_node(node, std::move(command));
    }

    // Writes `state` through the page's binding unless the binding already holds an equal state.
    void state_binding_write(const std::optional<StateCell>& cell, CameraState state)
    {
        if (!cell)
            return;
        const auto binding = cell->get_untracked();
        if (binding->get() == state)
            return;
        cell->get_untracked()->set(std::move(state));
    }

    // A dynamic flag: its first run only records the value (the node was created with it); later
    // runs send `command(value)` when the value differs from the one last sent.
    template <class Command>
    void follow_flag(NodeId node, const pieces::ValueSource<bool>& source, bool initial, Command command)
    {
        auto last_sent = std::make_shared<bool>(initial);
        Effect::create([source] { return source.evaluate(); },
            [node, last_sent, command](bool value) {
                if (value == *last_sent)
                    return;
                *last_sent = value;
                send(node, command(value));
            });
    }

    void handle_event(NodeId node, const zub::core::NativeEvent& event, const std::optional<StateCell>& state,
        const std::optional<PhotoCell>& photo)
    {
        const auto* custom = event.as<zub::core::payload::Named>();
        if (event.kind != zub::core::EventKind::Named || !custom)
            return;
        const int32_t code = event_code(custom->value);
        if (code >= 0 && code <= 4) {
            state_binding_write(state, CameraState { CameraState::Kind(code), {} });
        } else if (code == 5) {
            state_binding_write(state, CameraState::error(custom->detail));
        } else if (code == 6) {
            if (!photo)
                return;
            if (auto decoded = decode_photo(custom->detail)) {
                const auto callback = photo->get_untracked();
                (*callback)(*decoded);
            }
        } else if (code == 7) {
            send(node, CameraPieceCommand { CameraPieceCommand::Tag::Text, false, custom->detail, {} });
        }
    }

}

std::string_view state_label(const CameraState& state)
{
    switch (state.kind) {
    case CameraState::Kind::Idle:
        return "idle";
    case CameraState::Kind::Starting:
        return "starting";
    case CameraState::Kind::Running:
        return "running";
    case CameraState::Kind::Unavailable:
        return "unavailable";
    case CameraState::Kind::Denied:
        return "denied";
    case CameraState::Kind::Error:
        return "error";
    }
    return "error";
}

int32_t event_code(double number)
{
    if (std::isnan(number))
        return 0;
    if (number <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (number >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(number);
}

uint32_t parse_size(std::string_view part)
{
    const std::string trimmed = process::utf8::trim_white_space(part);
    std::string_view digits = trimmed;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty())
        return 0;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + uint64_t(c - '0');
        if (value > std::numeric_limits<uint32_t>::max())
            return 0;
    }
    return uint32_t(value);
}

std::optional<Photo> decode_photo(std::string_view text)
{
    const size_t first = text.find(UNIT_SEPARATOR);
    Photo photo;
    photo.location = std::string(text.substr(0, first));
    if (photo.location.empty())
        return std::nullopt;
    if (first == std::string_view::npos)
        return photo;
    const std::string_view rest = text.substr(first + 1);
    const size_t second = rest.find(UNIT_SEPARATOR);
    photo.width = parse_size(rest.substr(0, second));
    if (second != std::string_view::npos) {
        const std::string_view tail = rest.substr(second + 1);
        photo.height = parse_size(tail.substr(0, tail.find(UNIT_SEPARATOR)));
    }
    return photo;
}

NodeId build_camera(NodeId parent, CameraInputs inputs)
{
    const bool active = inputs.active.evaluate_untracked();
    const bool facing = inputs.facing.evaluate_untracked();

    const NodeId node = zub::core::append_new_text_node(
        parent, CAMERA_KIND, zub::core::PropsValue::make(CameraProps { uint8_t(facing), uint8_t(active) }));

    std::optional<StateCell> state;
    if (inputs.state)
        state = StateCell::create(
            std::make_shared<const pieces::Binding<CameraState>>(std::move(*inputs.state)));
    std::optional<PhotoCell> photo;
    if (inputs.on_photo)
        photo = PhotoCell::create(std::make_shared<const PhotoCallback>(std::move(*inputs.on_photo)));

    if (inputs.active.is_dynamic()) {
        follow_flag(node, inputs.active, active, [options = inputs.options](bool value) {
            return value ? CameraPieceCommand { CameraPieceCommand::Tag::Start, false, {}, options }
                         : CameraPieceCommand { CameraPieceCommand::Tag::Stop, false, {}, {} };
        });
    }
    if (inputs.facing.is_dynamic()) {
        follow_flag(node, inputs.facing, facing, [](bool value) {
            return CameraPieceCommand { CameraPieceCommand::Tag::SetFlag, value, {}, {} };
        });
    }
    if (inputs.capture) {
        Effect::create_plain([trigger = *inputs.capture, node, ran = false]() mutable {
            trigger.track();
            if (!std::exchange(ran, true))
                return;
            zub::reactive::untrack([&] {
                send(node, CameraPieceCommand { CameraPieceCommand::Tag::Capture, false, {}, {} });
            });
        });
    }
    zub::core::on_node_event(node, [node, state, photo](const zub::core::NativeEvent& event) {
        handle_event(node, event, state, photo);
    });
    return node;
}

pieces::BoxedPiece camera(CameraInputs inputs)
{
    return pieces::make_piece([inputs = std::move(inputs)](
                                  NodeId parent) mutable { return build_camera(parent, std::move(inputs)); });
}

}
