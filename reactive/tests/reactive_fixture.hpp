#pragma once

#include <zub/reactive/drain.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>

#include <gtest/gtest.h>

// Runs each test in a fresh child scope of the test thread's runtime, disposed afterwards.
class ReactiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zub::reactive::reset_after_panic();
        {
            zub::reactive::Borrow rt;
            rt->flush_scheduler = nullptr;
            rt->turn_end_hooks.clear();
        }
        m_scope = zub::reactive::Scope::new_child();
        zub::reactive::restore_owner(m_scope);
    }
    void TearDown() override
    {
        zub::reactive::reset_after_panic();
        zub::reactive::Scope::dispose(m_scope);
        zub::reactive::Borrow rt;
        rt->turn_end_hooks.clear();
        rt->flush_scheduler = nullptr; // tests install schedulers that capture their locals
    }
    zub::reactive::ScopeKey m_scope;
};
