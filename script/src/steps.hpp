#pragma once

#include <zub/script_protocol/reply.hpp>
#include <zub/script_protocol/step.hpp>

// The verbs of the step executor, one function each, grouped by the files that hold them.
namespace zub::script::steps {

// Pointer, touch and gesture verbs.
Reply tap(const Step::Tap& step);
Reply press(const Step::Press& step);
Reply long_press(const Step::LongPress& step);
Reply double_tap(const Step::DoubleTap& step);
Reply hover(const Step::Hover& step);
Reply touches(const Step::Touches& step);
Reply pointer(const Step::Pointer& step);
Reply drag(const Step::Drag& step);
Reply pan(const Step::Pan& step);
Reply pinch(const Step::Pinch& step);
Reply rotate(const Step::Rotate& step);
Reply scroll_to(const Step::ScrollTo& step);

// Keyboard, text, value and focus verbs.
Reply key(const Step::Key& step);
Reply input(const Step::Input& step);
Reply submit(const Step::Submit& step);
Reply set_value(const Step::SetValue& step);
Reply toggle(const Step::Toggle& step);
Reply activate(const Step::Activate& step);
Reply select(const Step::Select& step);
Reply focus(const Step::Focus& step);

// Navigation and size classes.
Reply deep_link(const Step::DeepLink& step);
Reply open_url(const Step::OpenUrl& step);
Reply navigate(const Step::Navigate& step);
Reply nav_back(const Step::NavBack& step);
Reply assert_route(const Step::AssertRoute& step);
Reply dialog_mode(const Step::DialogMode& step);
Reply size_class(const Step::SizeClass& step);
Reply resize(const Step::Resize& step);

// The element-id catalog of this program, as the id_catalog step answers it.
Reply id_catalog();

}
