#include <zub/gtk/containers/nav_menu.hpp>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_kind.hpp>
#include <zub/gtk/containers/nav_host.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>

#include "controls/placeholder_widget.hpp"
#include "guard_raised.hpp"
#include "toolkit/thread_registries.hpp"

namespace zub::gtk {

using zub::core::NativeEvent;
using zub::spec::NavMenuItem;

namespace {
    bool is_rich(const NavMenuItem& item)
    {
        return !item.icon.empty() || !item.subtitle.empty() || !item.badge.empty();
    }

    // Icon, title over subtitle, and a badge at the end.
    void fill_rich_row(GtkWidget* box, const NavMenuItem& item)
    {
        if (!item.icon.empty())
            gtk_box_append(GTK_BOX(box), gtk_image_new_from_icon_name(item.icon.c_str()));
        GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_widget_set_hexpand(texts, TRUE);
        gtk_widget_set_valign(texts, GTK_ALIGN_CENTER);
        GtkWidget* title = gtk_label_new(item.title.c_str());
        gtk_label_set_xalign(GTK_LABEL(title), 0.0f);
        gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
        gtk_box_append(GTK_BOX(texts), title);
        if (!item.subtitle.empty()) {
            GtkWidget* subtitle = gtk_label_new(item.subtitle.c_str());
            gtk_label_set_xalign(GTK_LABEL(subtitle), 0.0f);
            gtk_label_set_ellipsize(GTK_LABEL(subtitle), PANGO_ELLIPSIZE_END);
            gtk_widget_add_css_class(subtitle, "caption");
            gtk_widget_add_css_class(subtitle, "dim-label");
            gtk_box_append(GTK_BOX(texts), subtitle);
        }
        gtk_box_append(GTK_BOX(box), texts);
        if (!item.badge.empty()) {
            GtkWidget* badge = gtk_label_new(item.badge.c_str());
            gtk_widget_add_css_class(badge, "dim-label");
            gtk_widget_add_css_class(badge, "numeric");
            gtk_box_append(GTK_BOX(box), badge);
        }
    }

    GtkWidget* new_row_content(const NavMenuItem& item)
    {
        if (is_rich(item)) {
            GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
            fill_rich_row(box, item);
            return box;
        }
        GtkWidget* label = gtk_label_new(item.title.c_str());
        gtk_widget_set_halign(label, GTK_ALIGN_START);
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_widget_set_hexpand(label, TRUE);
        return label;
    }

    std::vector<std::optional<std::string>> section_titles(const std::vector<NavMenuItem>& items)
    {
        std::vector<std::optional<std::string>> titles;
        for (const NavMenuItem& item : items)
            titles.push_back(item.section.empty() ? std::nullopt : std::optional<std::string>(item.section));
        return titles;
    }

    std::vector<std::optional<std::string>> item_keys(const std::vector<NavMenuItem>& items)
    {
        std::vector<std::optional<std::string>> keys;
        for (const NavMenuItem& item : items)
            keys.push_back(item.key);
        return keys;
    }

    void store_sections(GtkListBox* list, const std::vector<NavMenuItem>& items)
    {
        nav_menu_registries().section_headers.insert(widget_key(list), section_titles(items));
        gtk_list_box_invalidate_headers(list);
    }

    void section_header(GtkListBoxRow* row, GtkListBoxRow*, gpointer)
    {
        zub::process::ffi_guard([&] {
            // A list torn down with the thread's toolkit state has no headers left to place.
            NavMenuRegistries* registries = find_thread_registries<NavMenuRegistries>();
            if (!registries)
                return;
            GtkWidget* list = gtk_widget_get_parent(GTK_WIDGET(row));
            std::optional<std::string> title;
            if (list) {
                int index = gtk_list_box_row_get_index(row);
                std::optional<std::vector<std::optional<std::string>>> headers
                    = registries->section_headers.get(widget_key(list));
                if (headers && index >= 0 && size_t(index) < headers->size())
                    title = (*headers)[size_t(index)];
            }
            GtkWidget* current = gtk_list_box_row_get_header(row);
            if (!title) {
                if (current)
                    gtk_list_box_row_set_header(row, nullptr);
                return;
            }
            if (current && GTK_IS_LABEL(current)) {
                if (*title != gtk_label_get_text(GTK_LABEL(current)))
                    gtk_label_set_text(GTK_LABEL(current), title->c_str());
                return;
            }
            GtkWidget* header = gtk_label_new(title->c_str());
            gtk_label_set_xalign(GTK_LABEL(header), 0.0f);
            gtk_widget_add_css_class(header, "heading");
            gtk_widget_add_css_class(header, "dim-label");
            gtk_widget_set_margin_start(header, 4);
            gtk_widget_set_margin_top(header, gtk_list_box_row_get_index(row) == 0 ? 2 : 10);
            gtk_widget_set_margin_bottom(header, 2);
            gtk_list_box_row_set_header(row, header);
        });
    }

    void build_rows(NavMenuRecord& record)
    {
        while (GtkWidget* row = gtk_widget_get_first_child(GTK_WIDGET(record.list)))
            gtk_list_box_remove(record.list, row);
        for (const NavMenuItem& item : record.items)
            gtk_list_box_append(record.list, new_row_content(item));
        record.rows_built = record.items.size();
        store_sections(record.list, record.items);
    }

    // Selects the row at the index, or none; the memory takes what was applied.
    void apply_selection(NavMenuRecord& record, std::optional<uint32_t> index)
    {
        GtkListBoxRow* row = index && *index <= uint32_t(INT32_MAX)
            ? gtk_list_box_get_row_at_index(record.list, int(*index))
            : nullptr;
        if (index)
            gtk_list_box_select_row(record.list, row);
        else
            gtk_list_box_unselect_all(record.list);
        *record.memory = row ? std::optional<int32_t>(int32_t(*index)) : std::nullopt;
    }

    // Changes the listed rows in place; false when a row is missing or has the wrong kind of
    // content, which calls for a rebuild.
    bool change_rows_in_place(NavMenuRecord& record, const std::vector<uint32_t>& changed)
    {
        for (uint32_t index : changed) {
            if (index >= record.items.size() || index > uint32_t(INT32_MAX))
                return false;
            GtkListBoxRow* row = gtk_list_box_get_row_at_index(record.list, int(index));
            GtkWidget* child = row ? gtk_list_box_row_get_child(row) : nullptr;
            const NavMenuItem& item = record.items[index];
            if (is_rich(item)) {
                if (!child || !GTK_IS_BOX(child))
                    return false;
                while (GtkWidget* part = gtk_widget_get_first_child(child))
                    gtk_box_remove(GTK_BOX(child), part);
                fill_rich_row(child, item);
            } else {
                if (!child || !GTK_IS_LABEL(child))
                    return false;
                gtk_label_set_text(GTK_LABEL(child), item.title.c_str());
            }
        }
        return true;
    }

    struct SelectionData {
        uint64_t node_key;
        std::shared_ptr<bool> guard;
        std::shared_ptr<std::optional<int32_t>> memory;
    };

    void row_selected(GtkListBox*, GtkListBoxRow* row, gpointer data)
    {
        zub::process::ffi_guard([&] {
            const auto* selection = static_cast<const SelectionData*>(data);
            if (*selection->guard || !row)
                return;
            int32_t index = gtk_list_box_row_get_index(row);
            if (*selection->memory == index)
                return;
            *selection->memory = index;
            emit_native_event(selection->node_key, NativeEvent::selected(index));
        });
    }

    std::vector<std::string> titles_of(const std::vector<NavMenuItem>& items)
    {
        std::vector<std::string> titles;
        for (const NavMenuItem& item : items)
            titles.push_back(item.title);
        return titles;
    }
    std::vector<std::string> icons_of(const std::vector<NavMenuItem>& items)
    {
        std::vector<std::string> icons;
        for (const NavMenuItem& item : items)
            icons.push_back(item.icon);
        return icons;
    }
}

NavMenuRegistries& nav_menu_registries() { return thread_registries<NavMenuRegistries>(); }

GtkWidget* create_nav_menu(const zub::core::PropsValue& props, uint64_t node_key)
{
    const auto* menu = props.get<zub::spec::NavMenuProps>();
    if (!menu)
        return placeholder_widget(zub::core::node_kind_name(zub::core::NodeKind::NavMenu));
    GtkWidget* list = gtk_list_box_new();
    gtk_widget_add_css_class(list, "navigation-sidebar");
    gtk_widget_set_margin_top(list, 4);
    gtk_widget_set_margin_bottom(list, 4);
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_SINGLE);
    gtk_list_box_set_header_func(GTK_LIST_BOX(list), section_header, nullptr, nullptr);
    forget_when_finalised(list);

    auto record = std::make_shared<NavMenuRecord>();
    record->node_key = node_key;
    record->items = menu->items;
    record->list = GTK_LIST_BOX(list);
    build_rows(*record);
    if (menu->selected)
        *record->memory = int32_t(*menu->selected);
    connect_owned(list, "row-selected", G_CALLBACK(row_selected),
        new SelectionData { node_key, record->guard, record->memory });
    if (menu->selected) {
        GuardRaised raised(record->guard);
        apply_selection(*record, menu->selected);
    }

    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), list);
    NavMenuRegistries& registries = nav_menu_registries();
    registries.nav_items.insert(widget_key(scrolled), item_keys(menu->items));
    registries.nav_menu_items.insert(widget_key(scrolled),
        NavMenuLink { node_key, titles_of(menu->items), icons_of(menu->items), item_keys(menu->items) });
    registries.nav_menus.insert(widget_key(scrolled), record);
    return scrolled;
}

std::shared_ptr<NavMenuRecord> nav_menu_record(GtkWidget* menu)
{
    return nav_menu_registries().nav_menus.get(widget_key(menu)).value_or(nullptr);
}

void nav_menu_select(GtkWidget* menu, std::optional<uint32_t> index)
{
    std::shared_ptr<NavMenuRecord> record = nav_menu_record(menu);
    if (!record)
        return;
    GuardRaised raised(record->guard);
    apply_selection(*record, index);
}

bool nav_menu_update(GtkWidget* menu, const zub::core::PropsValue& props)
{
    const auto* change = props.get<zub::spec::NavMenuChange>();
    if (!change)
        return false;
    if (change->tag == zub::spec::NavMenuChange::Tag::Select) {
        nav_menu_select(menu, change->selected);
        return true;
    }
    if (change->tag == zub::spec::NavMenuChange::Tag::State)
        return true; // the piece's own byte: nothing of the native menu shows it
    if (change->tag == zub::spec::NavMenuChange::Tag::Progress)
        return true; // the rows here draw no progress
    NavMenuRegistries& registries = nav_menu_registries();
    registries.nav_items.insert(widget_key(menu), item_keys(change->items));
    if (std::shared_ptr<NavMenuRecord> record = nav_menu_record(menu)) {
        GuardRaised raised(record->guard);
        record->items = change->items;
        bool rebuild = !change->changed || !change_rows_in_place(*record, *change->changed);
        if (rebuild) {
            build_rows(*record);
            apply_selection(*record, change->selected);
        } else if (!change->changed->empty()) {
            store_sections(record->list, record->items);
        }
    }
    bool linked = registries.nav_menu_items.with_mut(widget_key(menu), [&](NavMenuLink& link) {
        link.titles = titles_of(change->items);
        link.icons = icons_of(change->items);
        link.keys = item_keys(change->items);
    });
    if (linked)
        if (GtkWidget* parent = gtk_widget_get_parent(menu))
            hand_menu_to_host(parent, menu);
    return true;
}

std::optional<NavMenuLink> nav_menu_link(GtkWidget* menu)
{
    return nav_menu_registries().nav_menu_items.get(widget_key(menu));
}

std::optional<size_t> nav_menu_row_count(GtkWidget* menu)
{
    std::shared_ptr<NavMenuRecord> record = nav_menu_record(menu);
    if (!record)
        return std::nullopt;
    return record->rows_built;
}

bool hand_menu_to_host(GtkWidget* parent, GtkWidget* menu)
{
    std::optional<NavMenuLink> link = nav_menu_link(menu);
    if (!link)
        return false;
    // The menu sits in a page wrapper or pane of its host, or is being attached to the host itself.
    for (GtkWidget* at = parent; at; at = gtk_widget_get_parent(at))
        if (nav_host(at))
            return nav_host_take_menu(at, link->link, link->titles, link->icons, link->keys);
    return false;
}

}
