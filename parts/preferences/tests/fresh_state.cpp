#include <zub/preferences/preference.hpp>
#include <zub/preferences/store.hpp>

#include <gtest/gtest.h>

namespace {

// The typed layer keeps one signal per key and thread, and the list of refused keys, for the
// thread's whole life, as the application does. Tests run one after another on one thread in any
// order, so each starts from a fresh cache and an empty refusal list.
class FreshTypedState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        zub::preferences::detail::forget_cached_signals();
        for (const std::string& key : zub::preferences::typed::refused_keys())
            zub::preferences::typed::note_write(key, true);
    }
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshTypedState);
    return true;
}();

}
