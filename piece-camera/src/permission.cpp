#include <zub/camera/permission.hpp>

namespace zub::camera {

uint8_t permission_status(uint32_t code) { return code <= 4 ? 0 : 4; }

void request_permission_with(uint32_t code, std::function<void(uint8_t status)> callback)
{
    callback(permission_status(code));
}

PermissionAnswer request_permission(uint32_t code)
{
    return PermissionAnswer(ReplySlot<uint8_t>::answered(permission_status(code)));
}

uint8_t PermissionAnswer::poll(const Waker& waker)
{
    // The status is taken once: a handle polled again after its answer has none.
    if (m_done && !m_ready)
        return PERMISSION_PENDING;
    if (m_ready) {
        m_done = true;
        return *std::exchange(m_ready, std::nullopt);
    }
    auto reply = m_receiver.poll(waker);
    if (!reply)
        return PERMISSION_PENDING;
    m_done = true;
    // Every answer here is given at creation, so the answering side never goes away unanswered;
    // should it, the request counts as refused (4), never as granted.
    return *reply ? reply->value() : permission_status(UINT32_MAX);
}

bool PermissionAnswer::await_suspend(std::coroutine_handle<>)
{
    const uint8_t status = poll(current_waker());
    if (status == PERMISSION_PENDING)
        return true;
    m_ready = status;
    return false;
}

uint8_t PermissionAnswer::await_resume()
{
    if (m_ready)
        return *std::exchange(m_ready, std::nullopt);
    return poll(current_waker());
}

}
