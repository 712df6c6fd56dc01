#pragma once

#include <string>
#include <vector>

#include <vitrello/routes.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/signal.hpp>

// The tabs page: three fixed tabs (element id "demo_tabs"), the second holding tabs that are
// added and removed at run time and named by text (element id "dyn_tabs").
namespace vitrello::pages::tabs {

zub::pieces::BoxedPiece page();

// The fixed tabs over their selection (every value names a tab).
zub::pieces::BoxedPiece demo_tabs(zub::reactive::Signal<DemoTab> selection);
// The run-time tabs: one per name of the list, in list order; the empty name selects none.
zub::pieces::BoxedPiece dynamic_tabs(
    zub::reactive::Signal<std::vector<std::string>> names, zub::reactive::Signal<std::string> selection);
// The run-time tabs under their title (element id "dyn_tabs_title") and the buttons that add a tab
// ("dyn_tab_add") and remove the last one ("dyn_tab_remove"), over names of their own starting
// as "alpha" and "beta" with "alpha" selected.
zub::pieces::BoxedPiece dynamic_tabs_section();
// Appends "tab-" and the number of names plus one.
void add_dynamic_tab(zub::reactive::Signal<std::vector<std::string>> names);
// Takes the last name off (none off an empty list); a change either way.
void remove_dynamic_tab(zub::reactive::Signal<std::vector<std::string>> names);
// The content of a run-time tab: a label with its name (element id "dyn_tab_content").
zub::pieces::BoxedPiece dynamic_tab_content(const std::string& name);

}
