#pragma once

#include <gtest/gtest.h>

#include <zub/camera/camera_piece.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>

// Each test builds in a child scope of the thread's runtime over a fresh headless tree; every
// command that reaches the camera widget is recorded.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zub::reactive::reset_after_panic();
        {
            zub::reactive::Borrow rt;
            rt->flush_scheduler = nullptr;
        }
        auto made = zub::core::make_headless_tree(400, 300);
        tree = made.get();
        toolkit = &zub::core::headless_toolkit(*made);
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
        zub::core::install_tree(std::move(made));
        zub::core::CoreState& s = zub::core::core_state();
        s.event_queue.borrow_mut()->clear();
        s.dirty = false;
        zub::log::set_max_level(zub::log::Level::Error);
        scope = zub::reactive::Scope::new_child();
        zub::reactive::restore_owner(scope);
    }
    void TearDown() override
    {
        zub::reactive::reset_after_panic();
        if (zub::reactive::Scope::is_alive(scope))
            zub::reactive::Scope::dispose(scope);
        zub::reactive::restore_owner(zub::reactive::root_scope());
        zub::core::install_tree(nullptr);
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

    zub::core::NativeTree* tree { nullptr };
    zub::core::HeadlessToolkit* toolkit { nullptr };
    zub::reactive::ScopeKey scope {};
    std::vector<zub::camera::CameraPieceCommand> commands;
    std::vector<uint64_t> command_keys;
    std::vector<zub::camera::CameraProps> created;
    int other_updates { 0 };
};
