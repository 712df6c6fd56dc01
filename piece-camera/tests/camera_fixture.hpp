#pragma once

#include <zub/camera/camera_piece.hpp>
#include <zub/testing/piece_fixture.hpp>

// The pieces' fixture (a child scope over a fresh headless tree) recording every command that
// reaches the camera widget instead of the updates as text.
class CameraTest : public zub::pieces::testing::PieceTest {
protected:
    void SetUp() override
    {
        PieceTest::SetUp();
        toolkit->on_update = [this](zub::core::HeadlessWidget& widget, const zub::core::PropsValue& props) {
            if (const auto* command = props.get<zub::camera::CameraPieceCommand>()) {
                commands.push_back(*command);
                command_keys.push_back(widget.node_key);
            } else {
                other_updates++;
            }
        };
        toolkit->on_create_props
            = [this](zub::core::HeadlessWidget& widget, const zub::core::PropsValue& props) {
                  if (widget.kind == zub::camera::CAMERA_KIND)
                      if (const auto* camera = props.get<zub::camera::CameraProps>())
                          created.push_back(*camera);
              };
    }

    // A custom event on the node, as a camera renderer posts it.
    void event(zub::core::NodeId node, double code, std::string text = {})
    {
        zub::core::post_event(node.key(), zub::core::NativeEvent::named("camera", std::move(text), code));
        zub::core::pump_events();
    }

    std::vector<zub::camera::CameraPieceCommand::Tag> tags() const
    {
        std::vector<zub::camera::CameraPieceCommand::Tag> out;
        for (const auto& c : commands)
            out.push_back(c.tag);
        return out;
    }

    std::vector<zub::camera::CameraPieceCommand> commands;
    std::vector<uint64_t> command_keys;
    std::vector<zub::camera::CameraProps> created;
    int other_updates { 0 };
};
