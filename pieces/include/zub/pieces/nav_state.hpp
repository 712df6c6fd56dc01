#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <zub/core/menus/toolbar.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/reactive/runtime.hpp>

// The piece library's navigation state of the UI thread: the navigation context pieces find in
// their scope, the page id the navigation shows now and how many scopes hold on to each page id,
// and the numbers that tell the presentations of covers apart.
namespace zub::pieces::nav {

// What a presentation gives the pieces built inside it: the generation of the presentation (0 once
// it is gone; shared, so content can tell a later presentation from its own) and the nesting level.
struct NavContext {
    std::shared_ptr<const uint64_t> generation;
    uint64_t level { 0 };
};

// The context provided on the current scope or its nearest ancestor that has one.
std::optional<NavContext> current_context();
// Provides the context to the scope and the scopes below it.
void provide_context(zub::reactive::ScopeKey scope, NavContext context);

// The generation of a new presentation: 1, 2, … per thread.
uint64_t next_cover_generation();

// The id of the navigation page shown now, as the navigation host last set it (0 at start).
void set_current_page(uint64_t id);
uint64_t current_page();
// Holds on to the page id shown now for as long as the current scope lives.
void state_signal();
// How many live scopes hold on to the page id.
uint64_t page_retain_count(uint64_t id);

// One step back through the registered navigation; true when a step was taken.
bool back();

// The route word under which navigation hosts keep a shown cover.
std::string_view shown_word();

// What a build runs inside: the innermost toolbar context (its owner node, window root, activity
// predicate and area), or, outside every context, the window whose content is being built.
struct BuildContext {
    bool in_context { false };
    zub::core::NodeId owner {};
    zub::core::NodeId window_root {};
    zub::core::ToolbarPredicate active {};
    uint8_t area { 0 };
};
BuildContext capture_build_context();
// The callback run inside the captured context, so that what it builds and registers belongs
// where the capture was made; the callback itself when the capture was made outside every context.
std::function<void()> with_context(const BuildContext& context, std::function<void()> callback);

}
