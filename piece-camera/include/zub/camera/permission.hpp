#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <optional>

#include <zub/reactive/reply_slot.hpp>

// Permission requests of the device pages. This platform shows no permission dialog: every request
// is answered at once from the code that comes with it.
namespace zub::camera {

// What a poll answers while there is no answer yet.
inline constexpr uint8_t PERMISSION_PENDING = 255;

// The answer for a permission code: 0 for the codes 0 to 4, 4 for every other code.
uint8_t permission_status(uint32_t code);

// Calls `callback` once with the answer before returning.
void request_permission_with(uint32_t code, std::function<void(uint8_t status)> callback);

// An answer to await on the UI thread.
class PermissionAnswer {
public:
    // The status, taken once; PERMISSION_PENDING (remembering `waker`) while there is none.
    uint8_t poll(const Waker& waker);
    bool done() const { return m_done; }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle);
    uint8_t await_resume();

private:
    friend PermissionAnswer request_permission(uint32_t code);
    explicit PermissionAnswer(ReplyReceiver<uint8_t> receiver)
        : m_receiver(std::move(receiver))
    {
    }

    ReplyReceiver<uint8_t> m_receiver;
    std::optional<uint8_t> m_ready;
    bool m_done { false };
};

// A handle whose first poll answers.
PermissionAnswer request_permission(uint32_t code);

}
