#include <vitrello/commands.hpp>

#include <algorithm>

#include <zub/core/windows/windows.hpp>
#include <zub/preferences/bind.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello {

using zub::reactive::Scope;
using zub::reactive::Signal;

namespace {

    PageRoutes& routes()
    {
        thread_local PageRoutes installed;
        return installed;
    }

    // The starred text, provided on the root scope.
    struct StarredPages {
        Signal<std::string> text;
    };

}

void provide_command_target(zub::reactive::ScopeKey scope, CommandTarget target)
{
    Scope::provide(scope, std::move(target));
}

void ensure_command_target(zub::reactive::ScopeKey scope)
{
    if (Scope::lookup<CommandTarget>(scope))
        return;
    zub::reactive::with_scope(scope, [&] {
        provide_command_target(scope,
            CommandTarget { Signal<uint8_t>::create(NO_PAGE), Signal<std::string>::create(std::string()) });
    });
}

std::optional<CommandTarget> current_command_target()
{
    if (auto found = Scope::lookup<CommandTarget>(zub::reactive::current_scope()))
        return found;
    for (zub::reactive::ScopeKey window : zub::core::WindowRegistry::window_scopes())
        if (auto found = Scope::lookup<CommandTarget>(window))
            return found;
    return std::nullopt;
}

uint8_t effective_page(uint8_t page) { return page == NO_PAGE ? ABOUT_PAGE : page; }

void install_page_routes(PageRoutes next) { routes() = std::move(next); }

std::string page_path(uint8_t ordinal)
{
    const PageRoutes& installed = routes();
    return installed.path ? installed.path(ordinal) : std::string();
}

void navigate_to_page(uint8_t ordinal)
{
    const PageRoutes& installed = routes();
    if (installed.navigate)
        installed.navigate(ordinal);
}

Signal<std::string> starred_pages()
{
    return zub::reactive::root_state<StarredPages>([] {
        auto text = Signal<std::string>::create(std::string());
        zub::preferences::persist_string("vitrello.starred", text);
        return StarredPages { text };
    }).text;
}

std::vector<std::string> starred_pieces(std::string_view text)
{
    std::vector<std::string> pieces;
    while (true) {
        size_t comma = text.find(',');
        std::string_view piece = text.substr(0, comma);
        if (!piece.empty())
            pieces.emplace_back(piece);
        if (comma == std::string_view::npos)
            return pieces;
        text.remove_prefix(comma + 1);
    }
}

std::string starred_toggled(std::string_view text, std::string_view path)
{
    std::vector<std::string> pieces = starred_pieces(text);
    auto found = std::find(pieces.begin(), pieces.end(), path);
    if (found != pieces.end())
        pieces.erase(found);
    else
        pieces.emplace_back(path);
    std::string joined;
    for (const std::string& piece : pieces) {
        if (!joined.empty())
            joined += ',';
        joined += piece;
    }
    return joined;
}

bool is_starred(uint8_t ordinal)
{
    std::string path = page_path(ordinal);
    std::string text = starred_pages().get();
    if (path.empty())
        return false;
    std::vector<std::string> pieces = starred_pieces(text);
    return std::find(pieces.begin(), pieces.end(), path) != pieces.end();
}

void toggle_starred(uint8_t ordinal)
{
    std::string path = page_path(ordinal);
    // A page without a path word has nothing to star (and an empty word would never match).
    if (path.empty())
        return;
    starred_pages().update([&](std::string& text) { text = starred_toggled(text, path); });
}

size_t starred_count() { return starred_pieces(starred_pages().get()).size(); }

void clear_starred() { starred_pages().set(std::string()); }

}
