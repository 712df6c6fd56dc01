// The tray item's records: pixmaps, menu entries, events and the shared state.
#include <zub/platform/dbus/status_item_records.hpp>

namespace zub::platform {

std::string_view item_status_text(ItemStatus status)
{
    switch (status) {
    case ItemStatus::Active:
        return "Active";
    case ItemStatus::Passive:
        return "Passive";
    case ItemStatus::NeedsAttention:
        return "NeedsAttention";
    }
    return "Active";
}

std::string_view item_category_text(ItemCategory category)
{
    switch (category) {
    case ItemCategory::ApplicationStatus:
        return "ApplicationStatus";
    case ItemCategory::Communications:
        return "Communications";
    case ItemCategory::SystemServices:
        return "SystemServices";
    case ItemCategory::Hardware:
        return "Hardware";
    }
    return "ApplicationStatus";
}

bool IconPixmap::is_valid() const
{
    return width >= 0 && height >= 0
        && static_cast<uint64_t>(pixels.size())
        == static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
}

std::optional<IconPixmap> IconPixmap::from_rgba(int32_t width, int32_t height, std::span<const uint8_t> rgba)
{
    if (width < 0 || height < 0)
        return std::nullopt;
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (static_cast<uint64_t>(rgba.size()) != 4 * count)
        return std::nullopt;
    IconPixmap pixmap;
    pixmap.width = width;
    pixmap.height = height;
    pixmap.pixels.reserve(static_cast<size_t>(count));
    for (size_t at = 0; at < rgba.size(); at += 4) {
        pixmap.pixels.push_back(uint32_t(rgba[at + 3]) << 24 | uint32_t(rgba[at]) << 16
            | uint32_t(rgba[at + 1]) << 8 | uint32_t(rgba[at + 2]));
    }
    return pixmap;
}

std::optional<DbusValue> IconPixmap::to_value() const
{
    if (!is_valid())
        return std::nullopt;
    std::string bytes;
    bytes.reserve(pixels.size() * 4);
    for (uint32_t pixel : pixels) {
        bytes += static_cast<char>(pixel >> 24);
        bytes += static_cast<char>(pixel >> 16);
        bytes += static_cast<char>(pixel >> 8);
        bytes += static_cast<char>(pixel);
    }
    return DbusValue(DbusValue::Struct {
        { DbusValue::Int32 { width }, DbusValue::Int32 { height }, DbusValue::byte_array(bytes) } });
}

DbusValue pixmaps_value(const std::vector<IconPixmap>& pixmaps)
{
    std::vector<DbusValue> items;
    for (const auto& pixmap : pixmaps) {
        if (auto value = pixmap.to_value())
            items.push_back(std::move(*value));
    }
    return DbusValue::array("(iiay)", std::move(items));
}

MenuEntry MenuEntry::make_separator(int32_t id)
{
    MenuEntry entry;
    entry.id = id;
    entry.separator = true;
    return entry;
}

std::ostream& operator<<(std::ostream& out, const StatusItemEvent& event)
{
    using E = StatusItemEvent;
    auto point = [&](const char* name, int32_t x, int32_t y) -> std::ostream& {
        return out << name << " { x: " << x << ", y: " << y << " }";
    };
    if (const auto* activate = std::get_if<E::Activate>(&event.value))
        return point("Activate", activate->x, activate->y);
    if (const auto* secondary = std::get_if<E::SecondaryActivate>(&event.value))
        return point("SecondaryActivate", secondary->x, secondary->y);
    if (const auto* context = std::get_if<E::ContextMenu>(&event.value))
        return point("ContextMenu", context->x, context->y);
    if (const auto* scroll = std::get_if<E::Scroll>(&event.value))
        return out << "Scroll { delta: " << scroll->delta
                   << ", horizontal: " << (scroll->horizontal ? "true" : "false") << " }";
    return out << "MenuItem { id: " << std::get<E::MenuItem>(event.value).id << " }";
}

void dispatch_event(StatusItemShared& shared, const StatusItemEvent& event)
{
    std::lock_guard lock(shared.handler_lock);
    if (shared.handler)
        shared.handler(event);
}

}
