#include <zub/spec/transfer.hpp>

#include <zub/process/ffi_guard.hpp>
#include <zub/process/utf8.hpp>
#include <zub/spec/app_defaults.hpp>
#include <zub/spec/text_util.hpp>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace zub::spec {

using zub::process::utf8::hex_digit_value;

namespace {

    constexpr uint8_t SIGNATURE[8] = { 'Z', 'U', 'B', 'D', 'N', 'D', 0x00, 0x01 };

    void put_u32(std::vector<uint8_t>& out, uint32_t v)
    {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v >> 16));
        out.push_back(static_cast<uint8_t>(v >> 24));
    }

    // A bounds-checked reader over the input: every take states how much it needs first.
    class Reader {
    public:
        explicit Reader(std::span<const uint8_t> bytes)
            : m_bytes(bytes)
        {
        }
        size_t left() const { return m_bytes.size() - m_at; }
        std::optional<uint32_t> u32()
        {
            if (left() < 4)
                return std::nullopt;
            const uint8_t* p = m_bytes.data() + m_at;
            m_at += 4;
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
        std::span<const uint8_t> take(size_t n)
        {
            std::span<const uint8_t> out = m_bytes.subspan(m_at, n);
            m_at += n;
            return out;
        }

    private:
        std::span<const uint8_t> m_bytes;
        size_t m_at { 0 };
    };

    bool mime_byte(unsigned char c)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return true;
        return std::strchr("!#$&+-./^_", c) != nullptr && c != 0;
    }

    std::string_view trim(std::string_view s) { return trim_space(s); }

    std::optional<std::string> uri_path(std::string_view line)
    {
        constexpr std::string_view prefix = "file://";
        if (line.substr(0, prefix.size()) != prefix)
            return std::nullopt;
        std::string_view rest = line.substr(prefix.size());
        if (rest.empty())
            return std::nullopt;
        if (rest[0] != '/') {
            if (rest.substr(0, 10) != "localhost/")
                return std::nullopt;
            rest.remove_prefix(9);
        }
        if (rest.find_first_of("?#") != std::string_view::npos)
            return std::nullopt;
        std::string path;
        path.reserve(rest.size());
        for (size_t i = 0; i < rest.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(rest[i]);
            if (c == '%') {
                int hi = i + 1 < rest.size() ? hex_digit_value(rest[i + 1]) : -1;
                int lo = i + 2 < rest.size() ? hex_digit_value(rest[i + 2]) : -1;
                if (hi < 0 || lo < 0)
                    return std::nullopt;
                c = static_cast<unsigned char>(hi * 16 + lo);
                i += 2;
            }
            if (c == 0)
                return std::nullopt;
            path += static_cast<char>(c);
        }
        return path;
    }

    uint8_t chosen_operation(const DropTarget& target, const DropOffer& offer)
    {
        if (target.accept)
            return process::ffi_guard<uint8_t>(0, [&] { return target.accept(offer); });
        for (const std::string& type : target.accepted_types)
            if (offer_has_type(offer.mime_types, type))
                return 1;
        return 0;
    }

    bool allowed(uint8_t operation, const DropOffer& offer)
    {
        return operation != 0
            && std::find(offer.operations.begin(), offer.operations.end(), operation)
            != offer.operations.end();
    }

    void end_hover(const DropTarget& target)
    {
        bool was = target.hovering && *target.hovering;
        if (target.hovering)
            *target.hovering = false;
        if (was && target.on_leave)
            process::ffi_guard([&] { target.on_leave(); });
    }

}

std::optional<std::span<const uint8_t>> TransferItem::data_for(std::string_view mime_type) const
{
    for (const TransferRepresentation& r : representations) {
        if (r.mime_type == mime_type) {
            if (!r.data)
                return std::span<const uint8_t> {};
            return std::span<const uint8_t>(*r.data);
        }
    }
    return std::nullopt;
}

bool is_valid_mime_type(std::string_view text)
{
    if (text.size() >= 256 || text.empty())
        return false;
    size_t slash = text.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash == text.size() - 1)
        return false;
    if (text.find('/', slash + 1) != std::string_view::npos)
        return false;
    return std::all_of(
        text.begin(), text.end(), [](char c) { return mime_byte(static_cast<unsigned char>(c)); });
}

std::optional<std::vector<uint8_t>> transfer_encode(const TransferPayload& payload)
{
    if (payload.items.empty() || payload.items.size() > TRANSFER_MAX_ITEMS)
        return std::nullopt;
    std::vector<uint8_t> out(SIGNATURE, SIGNATURE + 8);
    put_u32(out, static_cast<uint32_t>(payload.items.size()));
    for (const TransferItem& item : payload.items) {
        size_t m = item.representations.size();
        if (m == 0 || m > TRANSFER_MAX_REPRESENTATIONS)
            return std::nullopt;
        put_u32(out, static_cast<uint32_t>(m));
        std::vector<std::string_view> seen;
        for (const TransferRepresentation& r : item.representations) {
            if (!is_valid_mime_type(r.mime_type) || r.mime_type == TRANSFER_MIME
                || std::find(seen.begin(), seen.end(), r.mime_type) != seen.end())
                return std::nullopt;
            seen.push_back(r.mime_type);
            size_t data_size = r.data ? r.data->size() : 0;
            // Each term is checked against the remaining room, so the sum cannot wrap.
            size_t room = TRANSFER_MAX_BYTES - out.size();
            if (room < 8 || room - 8 < r.mime_type.size() || room - 8 - r.mime_type.size() < data_size)
                return std::nullopt;
            put_u32(out, static_cast<uint32_t>(r.mime_type.size()));
            put_u32(out, static_cast<uint32_t>(data_size));
            out.insert(out.end(), r.mime_type.begin(), r.mime_type.end());
            if (data_size)
                out.insert(out.end(), r.data->begin(), r.data->end());
        }
    }
    return out;
}

std::optional<TransferPayload> transfer_decode(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 12 || bytes.size() > TRANSFER_MAX_BYTES
        || std::memcmp(bytes.data(), SIGNATURE, 8) != 0)
        return std::nullopt;
    Reader in(bytes.subspan(8));
    uint32_t n = *in.u32();
    if (n == 0 || n > TRANSFER_MAX_ITEMS)
        return std::nullopt;
    TransferPayload payload;
    payload.items.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        auto m = in.u32();
        if (!m || *m == 0 || *m > TRANSFER_MAX_REPRESENTATIONS)
            return std::nullopt;
        TransferItem item;
        item.representations.reserve(*m);
        for (uint32_t k = 0; k < *m; ++k) {
            if (in.left() < 8)
                return std::nullopt;
            uint32_t l = *in.u32();
            uint32_t d = *in.u32();
            if (l >= 256 || l > in.left())
                return std::nullopt;
            std::span<const uint8_t> type_bytes = in.take(l);
            std::string type(type_bytes.begin(), type_bytes.end());
            if (!is_valid_utf8(type) || !is_valid_mime_type(type) || type == TRANSFER_MIME)
                return std::nullopt;
            for (const TransferRepresentation& earlier : item.representations)
                if (earlier.mime_type == type)
                    return std::nullopt;
            if (d > in.left())
                return std::nullopt;
            std::span<const uint8_t> data = in.take(d);
            item.representations.push_back(
                { std::move(type), std::make_shared<const std::vector<uint8_t>>(data.begin(), data.end()) });
        }
        payload.items.push_back(std::move(item));
    }
    if (in.left() != 0)
        return std::nullopt;
    return payload;
}

std::optional<std::vector<std::string>> parse_uri_list_paths(std::span<const uint8_t> bytes)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!is_valid_utf8(text))
        return std::nullopt;
    std::vector<std::string> paths;
    while (true) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = trim(line);
        if (!line.empty() && line[0] != '#') {
            auto path = uri_path(line);
            if (!path || paths.size() == 256)
                return std::nullopt;
            paths.push_back(std::move(*path));
        }
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    if (paths.empty())
        return std::nullopt;
    return paths;
}

std::vector<std::string> payload_mime_types(const TransferPayload& payload)
{
    std::vector<std::string> out;
    for (const TransferItem& item : payload.items)
        for (const TransferRepresentation& r : item.representations)
            if (std::find(out.begin(), out.end(), r.mime_type) == out.end())
                out.push_back(r.mime_type);
    return out;
}

bool offer_has_type(const std::vector<std::string>& mime_types, std::string_view type)
{
    return std::find(mime_types.begin(), mime_types.end(), type) != mime_types.end();
}

uint8_t drop_target_hover(const DropTarget& target, const DropOffer& offer)
{
    uint8_t operation = chosen_operation(target, offer);
    if (allowed(operation, offer)) {
        bool was = target.hovering && *target.hovering;
        if (target.hovering)
            *target.hovering = true;
        if (!was && target.on_enter)
            process::ffi_guard([&] { target.on_enter(offer); });
        return operation;
    }
    end_hover(target);
    return 0;
}

void drop_target_leave(const DropTarget& target) { end_hover(target); }

bool DropTarget::default_drop_handler(DropEvent event)
{
    (void)event; // released here, with every item it holds
    return false;
}

bool drop_target_drop(const DropTarget& target, const DropOffer& offer, TransferPayload payload)
{
    uint8_t operation = chosen_operation(target, offer);
    if (!allowed(operation, offer) || !target.on_drop) {
        end_hover(target);
        return false;
    }
    DropEvent event { std::move(payload), offer.x, offer.y, offer.local, operation };
    bool handled = process::ffi_guard(false, [&] { return target.on_drop(std::move(event)); });
    end_hover(target);
    return handled;
}

DropTarget bind_drop_target(DropTarget d, std::shared_ptr<DropScopeGuard> guard)
{
    auto live = [guard]() { return guard && guard->alive; };
    auto run = [guard](const std::function<void()>& body) { reactive::with_scope(guard->scope, body); };
    DropTarget out;
    out.accepted_types = std::move(d.accepted_types);
    out.hovering = d.hovering ? d.hovering : std::make_shared<bool>(false);
    if (d.on_drop) {
        out.on_drop = [live, run, f = std::move(d.on_drop)](DropEvent event) {
            if (!live())
                return false; // the payload is discarded with `event`
            bool handled = false;
            run([&] { handled = f(std::move(event)); });
            return handled;
        };
    }
    if (d.accept) {
        out.accept = [live, run, f = std::move(d.accept)](const DropOffer& offer) -> uint8_t {
            if (!live())
                return 0;
            uint8_t op = 0;
            run([&] { op = f(offer); });
            return op;
        };
    }
    if (d.on_enter) {
        out.on_enter = [live, run, f = std::move(d.on_enter)](const DropOffer& offer) {
            if (live())
                run([&] { f(offer); });
        };
    }
    if (d.on_leave) {
        out.on_leave = [live, run, f = std::move(d.on_leave)]() {
            if (live())
                run([&] { f(); });
        };
    }
    return out;
}

}
