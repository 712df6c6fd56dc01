#include <zub/spec/node_updates.hpp>

#include <algorithm>

#include <gtest/gtest.h>

namespace zub::spec {
namespace {

    using zub::core::NodeKind;
    using zub::core::PropsValue;

    // The enabled state an update of a control's own record carries, or none for another record.
    std::optional<bool> enabled_in(const PropsValue& value)
    {
        if (const auto* u = value.get<TextFieldUpdate>())
            return u->tag == TextFieldUpdate::Tag::Enabled ? std::optional(u->flag) : std::nullopt;
        if (const auto* u = value.get<ButtonUpdate>())
            return u->tag == ButtonUpdate::Tag::Enabled ? std::optional(u->flag) : std::nullopt;
        if (const auto* u = value.get<ToggleUpdate>())
            return u->tag == ToggleUpdate::Tag::Enabled ? std::optional(u->flag) : std::nullopt;
        if (const auto* u = value.get<SliderUpdate>())
            return u->tag == SliderUpdate::Tag::Enabled ? std::optional(u->flag) : std::nullopt;
        if (const auto* u = value.get<PickerChange>())
            return u->tag == PickerChange::Tag::SetEnabled ? std::optional(u->flag) : std::nullopt;
        return std::nullopt;
    }

    TEST(EnabledUpdates, EachControlHasItsOwnRecordAndNoOtherKindHasOne)
    {
        struct Case {
            NodeKind kind;
            bool (*is_own)(const PropsValue&);
        };
        const Case controls[] = {
            { NodeKind::TextField, [](const PropsValue& v) { return v.get<TextFieldUpdate>() != nullptr; } },
            { NodeKind::Button, [](const PropsValue& v) { return v.get<ButtonUpdate>() != nullptr; } },
            { NodeKind::Toggle, [](const PropsValue& v) { return v.get<ToggleUpdate>() != nullptr; } },
            { NodeKind::Slider, [](const PropsValue& v) { return v.get<SliderUpdate>() != nullptr; } },
            { NodeKind::Picker, [](const PropsValue& v) { return v.get<PickerChange>() != nullptr; } },
        };
        for (const Case& c : controls) {
            for (bool on : { true, false }) {
                std::optional<PropsValue> update = enabled_update(c.kind, on);
                ASSERT_TRUE(update) << int(c.kind);
                EXPECT_TRUE(c.is_own(*update)) << int(c.kind);
                EXPECT_EQ(enabled_in(*update), on) << int(c.kind);
                // Only an update that enables counts as enabling.
                EXPECT_EQ(update->is_enabling_update(), on) << int(c.kind);
            }
        }
        for (size_t k = 0; k <= size_t(NodeKind::Custom); ++k) {
            auto kind = NodeKind(k);
            bool control = std::any_of(
                std::begin(controls), std::end(controls), [&](const Case& c) { return c.kind == kind; });
            if (!control) {
                EXPECT_FALSE(enabled_update(kind, true)) << k;
            }
        }
    }

    TEST(EnabledUpdates, OtherChangesOfAControlDoNotEnableIt)
    {
        EXPECT_FALSE(PropsValue::make(TextFieldUpdate::with_text("on")).is_enabling_update());
        EXPECT_FALSE(PropsValue::make(ToggleUpdate { ToggleUpdate::Tag::On, true }).is_enabling_update());
        EXPECT_FALSE(PropsValue::make(SliderUpdate::with_value(1.0)).is_enabling_update());
        EXPECT_FALSE(PropsValue::make(PickerChange::select(1)).is_enabling_update());
        EXPECT_FALSE(PropsValue::make(ButtonUpdate::checked(true)).is_enabling_update());
    }

    TEST(EnabledUpdates, InstalledTheTreeAsksForThem)
    {
        install_enabled_updates();
        std::optional<PropsValue> patch = zub::core::enabled_patch(NodeKind::Slider, false);
        ASSERT_TRUE(patch);
        EXPECT_EQ(enabled_in(*patch), false);
        EXPECT_FALSE(zub::core::enabled_patch(NodeKind::Label, false));
        zub::core::set_enabled_patch_provider(nullptr);
    }

}
}
