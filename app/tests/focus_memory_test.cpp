#include <gtest/gtest.h>

#include "app_fixture.hpp"

#include <vitrello/pages/focus_memory.hpp>

namespace vitrello::test {
namespace {

    using pages::focus::NO_FIELD;
    using zub::reactive::Signal;

    class FocusMemory : public AppTest { };

    TEST_F(FocusMemory, TheLastFocusedFieldStaysRememberedWhenTheFocusLeavesTheFields)
    {
        auto focused = Signal<uint8_t>::create(2); // the city field has the focus as the page opens
        auto remembered = Signal<uint8_t>::create(NO_FIELD);
        pages::focus::remember_focus(focused, remembered);
        zub::reactive::drain_effects();
        EXPECT_EQ(remembered.get_untracked(), NO_FIELD) << "the first value is not copied";
        struct Step {
            const char* name;
            uint8_t focused;
            uint8_t remembered;
        };
        const Step steps[] = {
            { "the e-mail field", 1, 1 },
            { "a button takes the focus", NO_FIELD, 1 },
            { "the name field", 0, 0 },
            { "the name field again", 0, 0 },
        };
        for (const Step& step : steps) {
            focused.set(step.focused);
            zub::reactive::drain_effects();
            EXPECT_EQ(remembered.get_untracked(), step.remembered) << step.name;
        }
    }

}
}
