#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zub/reactive/result.hpp>
#include <zub/script_protocol/json.hpp>

namespace zub::script {

// How a successful step exercised a declared element family.
enum class EvidenceClass : uint8_t { Interaction = 0, Assertion = 1, Observed = 2, Negative = 3 };

struct IdEvidence {
    std::string family;
    EvidenceClass evidence_class { EvidenceClass::Interaction };
    bool operator==(const IdEvidence&) const = default;
};

// One memory measurement; `bytes` is absent when it could not be taken.
struct MemorySample {
    std::optional<uint64_t> bytes;
    std::string metric;
    bool operator==(const MemorySample&) const = default;
};

// The answer to one request (or one memory-watch sample), written as one JSON line.
struct Reply {
    std::vector<IdEvidence> id_evidence;
    bool ok { true };
    std::optional<std::string> error;
    bool retryable { false };
    std::optional<std::string> png_base64;
    bool screenshot_unsupported { false };
    std::optional<uint32_t> capture_revision;
    std::optional<bool> fast_animations;
    std::optional<Json> data;
    std::optional<MemorySample> memory_sample;
    bool main_thread_stalled { false };
    // Never written: asks the main-thread bridge to post the step again after a frame rather
    // than after the usual retry delay.
    bool quick_retry { false };

    // A success with every other field empty.
    static Reply success() { return Reply {}; }
    // A failure with `message` and every other field empty.
    static Reply failure(std::string message)
    {
        Reply reply;
        reply.ok = false;
        reply.error = std::move(message);
        return reply;
    }
};

// Appends the reply as one compact JSON object, members in this order and each only when its rule
// says so: "id_evidence" (not empty), "ok", "error" (present), "retryable", "png_base64"
// (present), "screenshot_unsupported", "capture_revision" (present), "fast_animations" (present),
// "data" (present), "memory_sample" (present), "main_thread_stalled" (true). No line end. Fails
// only for data that JSON cannot carry; `out` then holds a partial text.
zub::Result<void, std::string> write_reply(const Reply& reply, std::string& out);

// Appends {"bytes":…,"metric":…}, bytes as null when absent.
void write_memory_sample(const MemorySample& sample, std::string& out);

}
