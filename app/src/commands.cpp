#include <vitrello/commands.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>

#include <vitrello/messages.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/delays.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/dialogs.hpp>
#include <zub/preferences/settings.hpp>
#include <zub/preferences/text.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/task.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/script/recorder.hpp>

namespace vitrello {

using zub::core::ColorScheme;
using zub::core::ElementDeclarationRegistration;
using zub::pieces::Command;
using zub::pieces::ElementKey;
using zub::reactive::Signal;
using zub::script::Recorder;

namespace {

    // Each command's element id, declared for automation.
    const ElementDeclarationRegistration play_id { { "cmd_play", "zub-vitrello", "0.6.1", __FILE__,
        __LINE__ } };
    const ElementDeclarationRegistration record_id { { "cmd_record", "zub-vitrello", "0.6.1", __FILE__,
        __LINE__ } };
    const ElementDeclarationRegistration clear_recording_id { { "cmd_clear_recording", "zub-vitrello",
        "0.6.1", __FILE__, __LINE__ } };
    const ElementDeclarationRegistration screenshot_id { { "cmd_screenshot", "zub-vitrello", "0.6.1",
        __FILE__, __LINE__ } };
    const ElementDeclarationRegistration appearance_light_id { { "cmd_appearance_light", "zub-vitrello",
        "0.6.1", __FILE__, __LINE__ } };
    const ElementDeclarationRegistration appearance_system_id { { "cmd_appearance_system", "zub-vitrello",
        "0.6.1", __FILE__, __LINE__ } };
    const ElementDeclarationRegistration appearance_dark_id { { "cmd_appearance_dark", "zub-vitrello",
        "0.6.1", __FILE__, __LINE__ } };
    const ElementDeclarationRegistration pseudo_locale_id { { "cmd_pseudo_locale", "zub-vitrello", "0.6.1",
        __FILE__, __LINE__ } };
    const ElementDeclarationRegistration star_id { { "cmd_star", "zub-vitrello", "0.6.1", __FILE__,
        __LINE__ } };

    // The symbol "Star".
    constexpr uint8_t STAR_SYMBOL = 13;

    zub::core::Shortcut shortcut(std::string key, bool primary, bool shift, bool alt)
    {
        return zub::core::Shortcut { std::move(key), primary, shift, alt, false };
    }

    // The script of the current target, read tracked; none without a target or a buffer.
    std::optional<std::string> target_script()
    {
        std::optional<CommandTarget> target = current_command_target();
        if (!target || !target->script)
            return std::nullopt;
        return target->script->get();
    }

    bool target_script_has_steps()
    {
        std::optional<std::string> script = target_script();
        return script && zub::script::script_has_steps(*script);
    }

    zub::core::Support support_of(zub::core::Cap feature)
    {
        if (!zub::core::tree_installed())
            return zub::core::Support::Unsupported;
        return zub::core::with_tree(
            [feature](zub::core::NativeTree& tree) { return tree.native_support(feature); });
    }

    // Plays the target's script with the delay; nothing without a script buffer. A refusal of
    // the player (a script without steps, say) is logged.
    void play_target_script(double delay)
    {
        std::optional<CommandTarget> target = current_command_target();
        if (!target || !target->script)
            return;
        std::string text = target->script->get_untracked();
        auto played = Recorder::play(text, delay);
        if (!played)
            zub::log::warn("zubapp::commands", "the script did not play: {}", played.error());
    }

    Command play_command(std::function<double()> delay)
    {
        return Command(
            ElementKey::declared(play_id.declaration()),
            [] {
                if (!Recorder::playing_signal().get())
                    return msg::cmd_play().resolve();
                return Recorder::paused_signal().get() ? msg::cmd_resume().resolve()
                                                       : msg::cmd_pause().resolve();
            },
            [delay = std::move(delay)] {
                if (Recorder::is_playing()) {
                    if (Recorder::is_paused())
                        Recorder::resume();
                    else
                        Recorder::pause();
                    return;
                }
                play_target_script(delay());
            })
            .checked([] { return Recorder::playing_signal().get() && !Recorder::paused_signal().get(); })
            .enabled([] {
                if (Recorder::playing_signal().get())
                    return true;
                return !Recorder::recording_signal().get() && target_script_has_steps();
            })
            .with_shortcut(shortcut("p", true, true, false));
    }

    const ElementDeclarationRegistration& appearance_id(ColorScheme choice)
    {
        switch (choice) {
        case ColorScheme::Light:
            return appearance_light_id;
        case ColorScheme::Dark:
            return appearance_dark_id;
        case ColorScheme::System:
            break;
        }
        return appearance_system_id;
    }

    zub::localization::LocalizedString appearance_title(ColorScheme choice)
    {
        switch (choice) {
        case ColorScheme::Light:
            return msg::cmd_appearance_light();
        case ColorScheme::Dark:
            return msg::cmd_appearance_dark();
        case ColorScheme::System:
            break;
        }
        return msg::cmd_appearance_system();
    }

    // The shortcut digit: the choice's place in the order light, system, dark.
    const char* appearance_digit(ColorScheme choice)
    {
        switch (choice) {
        case ColorScheme::Light:
            return "1";
        case ColorScheme::Dark:
            return "3";
        case ColorScheme::System:
            break;
        }
        return "2";
    }

    // The star form of one page, or of the target's page when `fixed` is none.
    Command star_command(std::optional<uint8_t> fixed)
    {
        // The page acted on, read tracked; none without a target (for the target's form).
        auto page = [fixed]() -> std::optional<uint8_t> {
            if (fixed)
                return fixed;
            std::optional<CommandTarget> target = current_command_target();
            if (!target)
                return std::nullopt;
            return effective_page(target->page.get());
        };
        // The page-bound form is always enabled; the target's form needs a target.
        return Command(
            ElementKey::declared(star_id.declaration()),
            [page] {
                std::optional<uint8_t> ordinal = page();
                return ordinal && is_starred(*ordinal) ? msg::cmd_unstar().resolve()
                                                       : msg::cmd_star().resolve();
            },
            [page] {
                if (std::optional<uint8_t> ordinal = zub::reactive::untrack(page))
                    toggle_starred(*ordinal);
            })
            .checked([page] {
                std::optional<uint8_t> ordinal = page();
                return ordinal && is_starred(*ordinal);
            })
            .enabled([page] { return page().has_value(); })
            .with_shortcut(shortcut("d", true, false, false))
            .with_symbol(STAR_SYMBOL);
    }

    zub::LocalTask screenshot_task()
    {
        co_await zub::core::delay_for(150);
        zub::Result<std::vector<uint8_t>, std::string> png = zub::Err { std::string("no window") };
        if (zub::core::tree_installed())
            png = zub::core::with_tree([](zub::core::NativeTree& tree) { return tree.snapshot_png(); });
        if (!png) {
            zub::log::warn("zubapp::commands", "window image capture failed: {}", png.error());
            co_return;
        }
        auto request = zub::pieces::SavePanel(std::move(png).value())
                           .title(msg::cmd_screenshot())
                           .suggested_name(screenshot_file_name(std::chrono::system_clock::now()))
                           .filter("PNG", { "png" })
                           .into_request();
        // Writing the file is the panel's; what it answers changes nothing here.
        (void)co_await request;
    }

}

double parse_play_delay(std::optional<std::string_view> text)
{
    if (!text)
        return 0.25;
    std::string trimmed = zub::process::utf8::trim_white_space(*text);
    std::string_view number = trimmed;
    // A leading "+" reads as the number after it.
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    double seconds = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
    if (number.empty() || error != std::errc() || end != number.data() + number.size())
        return 0;
    // An endless pause between steps would never let the script end: no delay instead.
    if (!std::isfinite(seconds) || !(seconds > 0))
        return 0;
    return seconds;
}

double play_delay()
{
    std::optional<std::string> stored = zub::preferences::get_string("scripting.delay");
    return stored ? parse_play_delay(std::string_view(*stored)) : parse_play_delay(std::nullopt);
}

std::string pseudo_locale_toggled(std::string_view tag)
{
    constexpr std::string_view SUFFIX = "-XA";
    if (tag.size() >= SUFFIX.size() && tag.substr(tag.size() - SUFFIX.size()) == SUFFIX)
        return std::string(tag.substr(0, tag.size() - SUFFIX.size()));
    return std::string(tag) + std::string(SUFFIX);
}

std::string screenshot_file_name(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    int64_t seconds = duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    if (seconds < 0)
        seconds = 0;
    const sys_days day { days(seconds / 86400) };
    const int64_t in_day = seconds % 86400;
    const year_month_day date(day);
    char name[64];
    std::snprintf(name, sizeof name, "Zub-Vitrello-%04d-%02u-%02u-%02d-%02d-%02d.png", int(date.year()),
        unsigned(date.month()), unsigned(date.day()), int(in_day / 3600), int(in_day / 60 % 60),
        int(in_day % 60));
    return name;
}

void take_screenshot() { zub::reactive::spawn_local(screenshot_task()); }

Command command_play()
{
    return play_command([] { return play_delay(); });
}

Command command_play_with_delay(Signal<std::string> delay_text)
{
    return play_command(
        [delay_text] { return parse_play_delay(std::string_view(delay_text.get_untracked())); });
}

Command command_record()
{
    return Command(
        ElementKey::declared(record_id.declaration()),
        [] {
            return Recorder::recording_signal().get() ? msg::cmd_stop_recording().resolve()
                                                      : msg::cmd_record().resolve();
        },
        [] {
            if (Recorder::is_recording()) {
                Recorder::stop_recording();
                navigate_to_page(SCRIPTING_PAGE);
                return;
            }
            std::optional<CommandTarget> target = current_command_target();
            if (!target || !target->script)
                return;
            Recorder::ignore_prefix("scripting_");
            Recorder::start_recording(target->script);
        })
        .checked([] { return Recorder::recording_signal().get(); })
        .enabled([] { return !Recorder::playing_signal().get(); })
        .with_shortcut(shortcut("r", true, true, false));
}

Command command_clear_recording()
{
    return Command(ElementKey::declared(clear_recording_id.declaration()), msg::cmd_clear_recording(),
        [] {
            Recorder::clear();
            std::optional<CommandTarget> target = current_command_target();
            if (target && target->script)
                target->script->set(std::string());
        })
        .enabled([] {
            if (Recorder::recording_signal().get() || Recorder::playing_signal().get())
                return false;
            return target_script_has_steps();
        })
        .with_shortcut(shortcut("k", true, true, false));
}

Command command_screenshot()
{
    return Command(ElementKey::declared(screenshot_id.declaration()), msg::cmd_screenshot(), [] {
        take_screenshot();
    }).enabled([] {
          return support_of(zub::core::Cap::Snapshot) == zub::core::Support::Native;
      }).with_shortcut(shortcut("s", true, false, true));
}

Command command_appearance(ColorScheme choice)
{
    return Command(ElementKey::declared(appearance_id(choice).declaration()), appearance_title(choice),
        [choice] { zub::preferences::APPEARANCE_PREFERENCE.set(choice); })
        .checked([choice] { return zub::preferences::APPEARANCE_PREFERENCE.get() == choice; })
        .enabled([] { return support_of(zub::core::Cap::Appearance) != zub::core::Support::Unsupported; })
        .with_shortcut(shortcut(appearance_digit(choice), true, false, true));
}

Command command_pseudo_locale()
{
    return Command(ElementKey::declared(pseudo_locale_id.declaration()), msg::cmd_toggle_pseudo_locale(),
        [] {
            std::string tag = zub::localization::locale_signal().get_untracked();
            zub::localization::set_locale(pseudo_locale_toggled(tag));
        })
        .checked([] {
            std::string tag = zub::localization::locale_signal().get();
            return tag.size() >= 3 && tag.ends_with("-XA");
        })
        .with_shortcut(shortcut("x", true, true, false));
}

Command command_star() { return star_command(std::nullopt); }

Command command_star_page(uint8_t ordinal) { return star_command(ordinal); }

std::vector<zub::pieces::MenuItem> application_menus()
{
    using zub::pieces::MenuItem;
    MenuItem appearance(msg::menu_appearance());
    appearance.children = std::vector<MenuItem> {
        MenuItem::from_command(command_appearance(ColorScheme::Light)),
        MenuItem::from_command(command_appearance(ColorScheme::System)),
        MenuItem::from_command(command_appearance(ColorScheme::Dark)),
    };
    // The View menu of the standard arrangement, whatever its title reads in the locale.
    MenuItem view(msg::menu_view());
    view.submenu_kind = zub::core::standard_menu_kind::View;
    view.children = std::vector<MenuItem> {};
    view.children->push_back(std::move(appearance));
    view.children->push_back(MenuItem::from_command(command_pseudo_locale()));
    view.children->push_back(MenuItem::from_command(command_star()));
    view.children->push_back(MenuItem::from_command(command_screenshot()));
    MenuItem script(msg::menu_script());
    script.children = std::vector<MenuItem> {
        MenuItem::from_command(command_record()),
        MenuItem::from_command(command_play()),
        MenuItem::from_command(command_clear_recording()),
    };
    std::vector<MenuItem> menus;
    menus.push_back(std::move(view));
    menus.push_back(std::move(script));
    return menus;
}

}
