#include "step_support.hpp"

#include <cstdio>
#include <map>
#include <set>
#include <zub/testing/support.hpp>

#include <zub/script_protocol/request.hpp>

using namespace zub::script;
using namespace zub::script::testing;

namespace {

std::string from_base64(std::string_view text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0)
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

// Runs the generator and reads the cases it writes.
Json generated_cases(int seed, int count)
{
    std::string command = "python3 " ZUB_SCRIPT_PROTOCOL_TESTS_DIR "/crosscheck.py --seed "
        + std::to_string(seed) + " --count " + std::to_string(count);
    zub::testing::CommandResult generated = zub::testing::run_command(command);
    if (generated.status != 0)
        return Json();
    return Json::parse(generated.output);
}

// Python writes random valid steps and request lines in every form a client may use (members in any
// order, unknown members, the positional form, number spellings, escapes, memory-size texts) with the
// encoding they must come back as, in Python's own sorted compact JSON; and hostile lines (repeated
// members, nesting of 200 levels, truncations, wrong kinds, missing fields, unknown verbs, bad bytes)
// that must be refused.
TEST(CrossCheck, AgainstPythonsJson)
{
    Json cases = generated_cases(20240611, 4000);
    ASSERT_TRUE(cases.is_array()) << "the generator did not run";
    std::set<std::string> verbs;
    std::map<std::string, int> hostile;
    int requests = 0;
    for (const auto& c : cases) {
        std::string line = from_base64(c["line_bytes"].get<std::string>());
        if (c.contains("expect")) {
            verbs.insert(c["verb"].get<std::string>());
            std::string expected = c["expect"].get<std::string>();
            if (c.contains("token")) {
                ++requests;
                auto request = parse_request(line);
                ASSERT_TRUE(request) << line << "\n" << request.error();
                EXPECT_EQ(request->token, c["token"].get<std::string>()) << line;
                EXPECT_EQ(compact(request->step.serialize()), expected) << line;
            } else {
                auto step = decode_step(line);
                ASSERT_TRUE(step) << line << "\n" << step.error();
                EXPECT_EQ(compact(step->serialize()), expected) << line;
            }
            continue;
        }
        std::string kind = c["hostile"].get<std::string>();
        ++hostile[kind];
        auto step = decode_step(line);
        ASSERT_FALSE(step) << kind << " accepted: " << line;
        if (c.contains("message")) {
            std::string message = c["message"].get<std::string>();
            EXPECT_EQ(step.error().substr(0, message.size()), message) << line;
        }
    }
    EXPECT_EQ(verbs.size(), Step::VERB_COUNT) << "every verb was tried";
    EXPECT_GT(requests, 500);
    for (const char* kind :
        { "duplicate", "deep", "truncate", "wrong_type", "missing", "unknown_verb", "bad_byte" })
        EXPECT_GT(hostile[kind], 20) << kind;
}

}
