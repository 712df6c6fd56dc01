#include <zub/core/layout/size_resolver.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>

#include <gtest/gtest.h>

using namespace zub::core;
using zub::reactive::Scope;
using zub::reactive::ScopeKey;

namespace {

struct Radius {
    double value;
};

SizeResolver radius_of(double factor)
{
    return std::make_shared<const std::function<PropsValue(double, double)>>(
        [factor](double width, double height) {
            return PropsValue::make(Radius { factor * std::min(width, height) });
        });
}

double resolved_radius(NodeId node, double width, double height)
{
    std::optional<PropsValue> update = resolve_size(node, width, height);
    if (!update || !update->get<Radius>())
        return -1;
    return update->get<Radius>()->value;
}

// Runs `f` with `scope` as the current owner scope.
template <class F> void inside(ScopeKey scope, F&& f)
{
    ScopeKey saved = zub::reactive::current_scope();
    zub::reactive::restore_owner(scope);
    f();
    zub::reactive::restore_owner(saved);
}

TEST(SizeResolvers, RegisterReplaceAndUnregister)
{
    NodeId node { 10, 1 };
    EXPECT_FALSE(resolve_size(node, 100, 40));
    register_size_resolver(node, radius_of(0.5));
    EXPECT_EQ(resolved_radius(node, 100, 40), 20);
    register_size_resolver(node, radius_of(0.25));
    EXPECT_EQ(resolved_radius(node, 100, 40), 10) << "only the second is kept";
    unregister_size_resolver(node);
    EXPECT_FALSE(has_size_resolver(node));
    unregister_size_resolver(node);
}

TEST(SizeResolvers, ReleasedWhenReplaced)
{
    NodeId node { 11, 1 };
    SizeResolver first = radius_of(1);
    std::weak_ptr<const std::function<PropsValue(double, double)>> watch = first;
    register_size_resolver(node, std::move(first));
    register_size_resolver(node, radius_of(2));
    EXPECT_TRUE(watch.expired());
    unregister_size_resolver(node);
}

TEST(SizeResolvers, DisposingTheScopeRemovesOnlyItsOwnResolver)
{
    NodeId node { 12, 1 };
    ScopeKey first = Scope::new_root();
    inside(first, [&] { register_size_resolver_for_scope(node, radius_of(0.5)); });
    Scope::dispose(first);
    EXPECT_FALSE(has_size_resolver(node));

    ScopeKey old_scope = Scope::new_root();
    ScopeKey new_scope = Scope::new_root();
    inside(old_scope, [&] { register_size_resolver_for_scope(node, radius_of(0.5)); });
    inside(new_scope, [&] { register_size_resolver_for_scope(node, radius_of(0.1)); });
    Scope::dispose(old_scope);
    EXPECT_EQ(resolved_radius(node, 100, 100), 10) << "the later registration survives the old scope";
    Scope::dispose(new_scope);
    EXPECT_FALSE(has_size_resolver(node));
}

TEST(SizeResolvers, RegisteringFromInsideAResolverPanics)
{
    NodeId node { 13, 1 };
    register_size_resolver(
        node, std::make_shared<const std::function<PropsValue(double, double)>>([node](double, double) {
            register_size_resolver(node, radius_of(1));
            return PropsValue();
        }));
    try {
        resolve_size(node, 1, 1);
        ADD_FAILURE() << "no panic";
    } catch (const zub::Panic& panic) {
        EXPECT_EQ(panic.message(), "already borrowed");
    }
    unregister_size_resolver(node);
    EXPECT_FALSE(has_size_resolver(node)) << "the registry is usable again";
}

}
