#include <gtest/gtest.h>

#include <memory>

#include <zub/preferences/nav_store.hpp>
#include <zub/preferences/store.hpp>

#include "fake_store.hpp"

namespace {

using zub::core::load_nav_state;
using zub::core::save_nav_state;

class NavStore : public ::testing::Test {
protected:
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    void SetUp() override { zub::preferences::install_preference_store(store); }
    void TearDown() override
    {
        zub::core::install_nav_store(nullptr);
        zub::preferences::install_preference_store(nullptr);
    }
};

TEST_F(NavStore, RoutesLiveUnderTheNavigationKey)
{
    EXPECT_FALSE(zub::core::nav_store_installed());
    save_nav_state("main", "a/b");
    EXPECT_TRUE(store->texts.empty());

    zub::preferences::install_default_nav_store();
    EXPECT_TRUE(zub::core::nav_store_installed());
    save_nav_state("main", "library/item?id=4");
    EXPECT_EQ(store->texts.at("zub.nav.main"), "library/item?id=4");
    EXPECT_EQ(load_nav_state("main"), "library/item?id=4");
    EXPECT_FALSE(load_nav_state("other"));
}

TEST_F(NavStore, ARefusedWriteIsListed)
{
    zub::preferences::install_default_nav_store();
    store->refuse_writes = true;
    save_nav_state("main", "a");
    EXPECT_EQ(zub::preferences::typed::refused_keys(), (std::vector<std::string> { "zub.nav.main" }));
    store->refuse_writes = false;
    save_nav_state("main", "a");
    EXPECT_TRUE(zub::preferences::typed::refused_keys().empty());
}

}
