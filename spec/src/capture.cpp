#include <zub/spec/capture.hpp>

#include <zub/reactive/panic.hpp>

#include <unordered_set>

namespace zub::spec {

namespace {
    thread_local std::unordered_set<uint64_t> t_key_capture;
    thread_local std::unordered_set<uint64_t> t_text_capture;
}

void mark_key_capture(uint64_t node) { t_key_capture.insert(node); }
bool captures_keys(uint64_t node) { return t_key_capture.count(node) != 0; }
void mark_text_capture(uint64_t node) { t_text_capture.insert(node); }
bool captures_text(uint64_t node)
{
    return t_text_capture.count(node) != 0 && t_key_capture.count(node) != 0;
}

void forget_capture_marks(uint64_t node)
{
    t_key_capture.erase(node);
    t_text_capture.erase(node);
}

class CaptureSlot::Borrow {
public:
    explicit Borrow(const CaptureSlot& slot)
        : m_slot(slot)
    {
        if (m_slot.m_borrowed)
            zub::panic("already borrowed");
        m_slot.m_borrowed = true;
    }
    ~Borrow() { m_slot.m_borrowed = false; }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;

private:
    const CaptureSlot& m_slot;
};

bool CaptureSlot::begin(uint32_t request_id)
{
    Borrow borrow(*this);
    if (m_active && m_request_id == request_id)
        return false;
    m_message.reset();
    m_done = false;
    m_active = true;
    m_request_id = request_id;
    return true;
}

void CaptureSlot::complete(uint32_t request_id, std::optional<std::string> message)
{
    Borrow borrow(*this);
    if (!m_active || m_request_id != request_id || m_done)
        return;
    m_done = true;
    m_message = std::move(message);
}

CaptureStatus CaptureSlot::status() const
{
    Borrow borrow(*this);
    if (!m_done)
        return { CaptureStatus::Kind::Pending, {} };
    if (m_message)
        return { CaptureStatus::Kind::Failed, *m_message };
    return { CaptureStatus::Kind::Ready, {} };
}

}
