#include <zub/script_protocol/reply.hpp>

#include <array>
#include <charconv>
#include <string_view>

namespace zub::script {

namespace {

    constexpr std::array<std::string_view, 4> EVIDENCE_CLASSES { "interaction", "assertion", "observed",
        "negative" };

    void append_unsigned(uint64_t value, std::string& out)
    {
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
        (void)ec;
        out.append(digits, end);
    }

}

void write_memory_sample(const MemorySample& sample, std::string& out)
{
    out += "{\"bytes\":";
    if (sample.bytes)
        append_unsigned(*sample.bytes, out);
    else
        out += "null";
    out += ",\"metric\":";
    write_json_string(sample.metric, out);
    out += '}';
}

zub::Result<void, std::string> write_reply(const Reply& reply, std::string& out)
{
    out += '{';
    if (!reply.id_evidence.empty()) {
        out += "\"id_evidence\":[";
        for (size_t i = 0; i < reply.id_evidence.size(); ++i) {
            const IdEvidence& evidence = reply.id_evidence[i];
            out += i ? ",{\"family\":" : "{\"family\":";
            write_json_string(evidence.family, out);
            out += ",\"class\":\"";
            out += EVIDENCE_CLASSES.at(static_cast<size_t>(evidence.evidence_class));
            out += "\"}";
        }
        out += "],";
    }
    out += reply.ok ? "\"ok\":true" : "\"ok\":false";
    if (reply.error) {
        out += ",\"error\":";
        write_json_string(*reply.error, out);
    }
    out += reply.retryable ? ",\"retryable\":true" : ",\"retryable\":false";
    if (reply.png_base64) {
        out += ",\"png_base64\":";
        write_json_string(*reply.png_base64, out);
    }
    out += reply.screenshot_unsupported ? ",\"screenshot_unsupported\":true"
                                        : ",\"screenshot_unsupported\":false";
    if (reply.capture_revision) {
        out += ",\"capture_revision\":";
        append_unsigned(*reply.capture_revision, out);
    }
    if (reply.fast_animations)
        out += *reply.fast_animations ? ",\"fast_animations\":true" : ",\"fast_animations\":false";
    if (reply.data) {
        out += ",\"data\":";
        if (auto written = write_json(*reply.data, out); !written)
            return written;
    }
    if (reply.memory_sample) {
        out += ",\"memory_sample\":";
        write_memory_sample(*reply.memory_sample, out);
    }
    if (reply.main_thread_stalled)
        out += ",\"main_thread_stalled\":true";
    out += '}';
    return {};
}

}
