#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zub::spec {

// Input capture marks of this thread's nodes, by the 64-bit node key.
void mark_key_capture(uint64_t node);
bool captures_keys(uint64_t node);
void mark_text_capture(uint64_t node);
// Only a node marked for both text and key capture takes text input.
bool captures_text(uint64_t node);
void forget_capture_marks(uint64_t node);

struct CaptureStatus {
    enum class Kind : uint8_t { Ready, Pending, Failed };
    Kind kind { Kind::Pending };
    std::string message; // Failed only

    friend bool operator==(const CaptureStatus&, const CaptureStatus&) = default;
};

// One window's capture request: a caller polls with a request id until the backend's paint
// handler completed that request. Single-threaded; a re-entrant use is a programming error.
class CaptureSlot {
public:
    // Starts a request unless one with this id is already active; answers whether it started one.
    bool begin(uint32_t request_id);
    // Stores the outcome (none: success) for the active, pending request with this id only.
    void complete(uint32_t request_id, std::optional<std::string> message);
    CaptureStatus status() const;

    bool active() const { return m_active; }
    uint32_t request_id() const { return m_request_id; }

private:
    class Borrow;

    bool m_active { false };
    uint32_t m_request_id { 0 };
    bool m_done { false };
    std::optional<std::string> m_message;
    mutable bool m_borrowed { false };
};

}
