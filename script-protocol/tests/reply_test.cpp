#include <zub/script_protocol/reply.hpp>

#include <gtest/gtest.h>

using namespace zub::script;

namespace {

std::string line_of(const Reply& reply)
{
    std::string out;
    auto written = write_reply(reply, out);
    EXPECT_TRUE(written);
    return out;
}

TEST(ReplyLine, MembersInDeclaredOrderAndOnlyWhenTheirRuleSays)
{
    Reply everything;
    everything.id_evidence
        = { { "list_row", EvidenceClass::Interaction }, { "b\"q", EvidenceClass::Negative } };
    everything.ok = false;
    everything.error = "line one\nline two";
    everything.retryable = true;
    everything.png_base64 = "iVBORw==";
    everything.screenshot_unsupported = true;
    everything.capture_revision = 4294967295u;
    everything.fast_animations = false;
    everything.data
        = Json::object({ { "z", 1.0 }, { "a", Json::array({ -1, 18446744073709551615u, "é" }) } });
    everything.memory_sample = MemorySample { 123456789, "resident_set" };
    everything.main_thread_stalled = true;
    everything.quick_retry = true;

    Reply observed;
    observed.id_evidence = { { "f", EvidenceClass::Observed }, { "g", EvidenceClass::Assertion } };

    Reply no_data_but_null;
    no_data_but_null.data = Json(nullptr);

    struct Case {
        const char* name;
        Reply reply;
        const char* line;
    } cases[] = {
        { "empty", Reply {}, R"({"ok":true,"retryable":false,"screenshot_unsupported":false})" },
        { "success", Reply::success(), R"({"ok":true,"retryable":false,"screenshot_unsupported":false})" },
        { "bad_token", Reply::failure("bad token"),
            R"({"ok":false,"error":"bad token","retryable":false,"screenshot_unsupported":false})" },
        { "everything", everything,
            "{\"id_evidence\":[{\"family\":\"list_row\",\"class\":\"interaction\"},{\"family\":\"b\\\"q\","
            "\"class\":"
            "\"negative\"}],\"ok\":false,\"error\":\"line one\\nline two\",\"retryable\":true,\"png_base64\":"
            "\"iVBORw==\",\"screenshot_unsupported\":true,\"capture_revision\":4294967295,\"fast_"
            "animations\":false,"
            "\"data\":{\"a\":[-1,18446744073709551615,\"é\"],\"z\":1.0},\"memory_sample\":{\"bytes\":"
            "123456789,"
            "\"metric\":\"resident_set\"},\"main_thread_stalled\":true}" },
        { "evidence_classes", observed,
            R"({"id_evidence":[{"family":"f","class":"observed"},{"family":"g","class":"assertion"}],"ok":true,"retryable":false,"screenshot_unsupported":false})" },
        { "data_null_is_written", no_data_but_null,
            R"({"ok":true,"retryable":false,"screenshot_unsupported":false,"data":null})" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(line_of(c.reply), c.line) << c.name;
}

TEST(ReplyLine, MemorySamples)
{
    Reply sample;
    sample.memory_sample = MemorySample { std::nullopt, "resident_set" };
    EXPECT_EQ(line_of(sample),
        R"({"ok":true,"retryable":false,"screenshot_unsupported":false,"memory_sample":{"bytes":null,"metric":"resident_set"}})");
    std::string out;
    write_memory_sample({ 18446744073709551615u, "m" }, out);
    EXPECT_EQ(out, R"({"bytes":18446744073709551615,"metric":"m"})");
}

TEST(ReplyLine, ControlBytesAreEscapedSoTheReplyStaysOneLine)
{
    std::string error = "a\rb\nc\td\x01"
                        "e\x1f\x7f";
    std::string line = line_of(Reply::failure(error));
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_NE(line.find(R"("error":"a\rb\nc\td\u0001e\u001f)"
                        "\x7f"
                        R"(")"),
        std::string::npos)
        << line;
    EXPECT_EQ(Json::parse(line)["error"], error) << "an independent reader gets the text back";
}

TEST(ReplyLine, DataThatJsonCannotCarryFails)
{
    Reply reply;
    reply.data = Json::binary({ 1, 2, 3 });
    std::string out;
    EXPECT_FALSE(write_reply(reply, out));
}

}
