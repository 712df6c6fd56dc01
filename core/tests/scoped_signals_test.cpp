#include <gtest/gtest.h>

#include <zub/core/runtime/scoped_signals.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::core {
namespace {

    TEST(CreateInScope, SignalsBelongToTheGivenScopeAndKeepTheirOrder)
    {
        using zub::reactive::Scope;
        auto scope = Scope::new_root();
        auto current_before = zub::reactive::current_scope();
        auto [flag, number, text]
            = create_in_scope(scope, std::source_location::current(), true, 7, std::string("x"));
        EXPECT_EQ(zub::reactive::current_scope(), current_before);
        EXPECT_TRUE(flag.get_untracked());
        EXPECT_EQ(number.get_untracked(), 7);
        EXPECT_EQ(text.get_untracked(), "x");
        Scope::dispose(scope);
        EXPECT_FALSE(flag.try_get_untracked().has_value());
        EXPECT_FALSE(text.try_get_untracked().has_value());
    }

}
}
