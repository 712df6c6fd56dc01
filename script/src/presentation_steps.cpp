// The verbs that answer the application's dialogs in scripted dialog mode and close its windows.

#include <filesystem>

#include <zub/core/dialogs/present.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/drain.hpp>

#include "step_support.hpp"
#include "steps.hpp"

namespace zub::script::steps {

namespace {

    std::string title_of(const core::PresentSpec& spec)
    {
        return std::visit([](const auto& content) { return content.title; }, spec.content);
    }

}

Reply assert_not_presented()
{
    if (auto pending = core::current_presentation())
        return failure("unanswered presentation: " + q(title_of(pending->second)), true);
    return Reply::success();
}

Reply assert_presented(const Step::AssertPresented& step)
{
    auto pending = core::current_presentation();
    if (!pending)
        return failure("no modal presented", true);
    if (!step.title)
        return Reply::success();
    std::string actual = localization::strip_isolation_marks(title_of(pending->second));
    if (actual == localization::strip_isolation_marks(*step.title))
        return Reply::success();
    return failure("modal title " + q(actual) + " != expected " + q(*step.title), true);
}

Reply respond(const Step::Respond& step)
{
    auto pending = core::current_presentation();
    if (!pending)
        return failure("no modal to respond to", true);
    core::Answer answer = core::Answer::dismissed();
    if (step.dismiss) {
        answer = core::Answer::dismissed();
    } else if (step.text) {
        answer = core::Answer::entered(*step.text);
    } else if (step.path) {
        std::filesystem::path path(*step.path);
        if (!step.path->starts_with('/')) {
            std::error_code error;
            path = std::filesystem::current_path(error) / path;
        }
        answer = core::Answer::chose_files({ process::utf8::decode_lossy(path.string()) });
    } else if (step.button) {
        answer = core::Answer::chosen(uint64_t(*step.button));
    }
    core::respond(pending->first, std::move(answer));
    reactive::drain_effects();
    return Reply::success();
}

Reply close_window(const Step::CloseWindow& step)
{
    std::optional<NodeId> window
        = step.window ? core::WindowRegistry::find_by_key(*step.window) : core::WindowRegistry::current();
    if (window)
        core::WindowRegistry::close(*window);
    reactive::drain_effects();
    return Reply::success();
}

}
