#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <zub/pieces/counted_flag.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NodeId;

    TEST(CountedFlag, OnlyMovesBetweenZeroAndNonZeroSendTheFlag)
    {
        std::vector<std::pair<uint64_t, uint8_t>> sent;
        NodeId node { 4, 1 };
        CountedFlag flag(node, [&](NodeId target, uint8_t on) { sent.emplace_back(target.key(), on); });
        CountedFlag holder = flag; // a second holder shares the count
        struct Step {
            const char* name;
            bool take;
            uint64_t count;
            std::vector<uint8_t> sends;
        };
        const Step steps[] = {
            { "first take turns it on", true, 1, { 1 } },
            { "second take changes nothing visible", true, 2, {} },
            { "one release leaves it on", false, 1, {} },
            { "the last release turns it off", false, 0, { 0 } },
            { "a further release keeps it off", false, 0, {} },
            { "taking again turns it on again", true, 1, { 1 } },
        };
        bool use_holder = false;
        for (const Step& step : steps) {
            sent.clear();
            const CountedFlag& who = use_holder ? holder : flag;
            use_holder = !use_holder;
            if (step.take)
                who.take();
            else
                who.release();
            EXPECT_EQ(flag.count(), step.count) << step.name;
            std::vector<uint8_t> values;
            for (const auto& [key, on] : sent) {
                EXPECT_EQ(key, node.key()) << step.name;
                values.push_back(on);
            }
            EXPECT_EQ(values, step.sends) << step.name;
        }
    }

}
}
