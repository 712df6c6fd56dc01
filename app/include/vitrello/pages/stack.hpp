#pragma once

#include <vector>

#include <vitrello/pages/stack_route.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/signal.hpp>

// The stack page: a navigation container (element id "demo_stack") over the page's route list.
// While its detail page holds unsaved changes (the dirty flag), a step back asks the user first.
namespace vitrello::pages::stack {

struct StackState {
    zub::reactive::Signal<std::vector<StackPageRoute>> routes;
    zub::reactive::Signal<bool> dirty;

    // An empty route list and a clear flag, under the current scope.
    static StackState create();
};

zub::pieces::BoxedPiece page();
// The container over the state.
zub::pieces::BoxedPiece stack_view(StackState state);
// The detail page of a pushed route.
zub::pieces::BoxedPiece stack_detail_page(const StackPageRoute& route);

}
