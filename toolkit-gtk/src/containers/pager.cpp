#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <adwaita.h>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/containers/pager.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/deferred_job.hpp>
#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/pager.hpp>

namespace zub::gtk {

namespace {
    constexpr const char* PAGER_DATA = "zub-pager";

    struct PagerRecord {
        AdwCarousel* carousel { nullptr }; // not owned: the record lives on the carousel
        uint64_t node_key { 0 };
        uint64_t epoch { 0 };
        // Between the first move of a swipe and its settle report.
        bool swiping { false };
        bool settle_check_pending { false };
        // Moves the backend makes itself (new pages, the core's selection) report nothing: those
        // made at once under `quiet`, and those that take their time until the carousel is there.
        int quiet { 0 };
        std::optional<double> heading;
        // Where the carousel stood at its last notification: a notification without a move is
        // no swipe.
        double position { 0.0 };
    };

    struct Quiet {
        PagerRecord& record;
        explicit Quiet(PagerRecord& r)
            : record(r)
        {
            ++record.quiet;
        }
        ~Quiet() { --record.quiet; }
    };

    std::shared_ptr<PagerRecord> record_of(GtkWidget* widget)
    {
        if (!widget || !ADW_IS_CAROUSEL(widget))
            return nullptr;
        auto* held
            = static_cast<std::shared_ptr<PagerRecord>*>(g_object_get_data(G_OBJECT(widget), PAGER_DATA));
        return held ? *held : nullptr;
    }

    void report(const PagerRecord& record, std::string text)
    {
        emit_native_event(record.node_key, zub::core::NativeEvent::named(std::move(text), ""));
    }

    bool at_page(double position) { return std::abs(position - std::round(position)) < 1e-9; }

    void settle(PagerRecord& record, uint64_t page)
    {
        record.swiping = false;
        report(record, zub::spec::pager_settle_report(record.epoch, page));
    }

    // A swipe that comes to rest on a page without a page change (one the user let go of before
    // it turned the page) still ends with a settle, once the carousel stays there.
    void check_settled(std::weak_ptr<PagerRecord> weak)
    {
        std::shared_ptr<PagerRecord> record = weak.lock();
        if (!record)
            return;
        record->settle_check_pending = false;
        double position = adw_carousel_get_position(record->carousel);
        if (record->swiping && at_page(position) && position >= 0.0)
            settle(*record, uint64_t(std::llround(position)));
    }

    void position_changed(GObject* object, GParamSpec*, gpointer)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<PagerRecord> record = record_of(GTK_WIDGET(object));
            if (!record)
                return;
            double position = adw_carousel_get_position(record->carousel);
            bool moved = position != record->position;
            record->position = position;
            if (record->quiet || !moved)
                return;
            if (record->heading) {
                if (at_page(position - *record->heading))
                    record->heading.reset();
                return;
            }
            if (!record->swiping) {
                record->swiping = true;
                report(*record, zub::spec::pager_begin_report(record->epoch));
            }
            report(*record, zub::spec::pager_progress_report(record->epoch, position));
            if (at_page(position) && !record->settle_check_pending) {
                record->settle_check_pending = true;
                std::weak_ptr<PagerRecord> weak = record;
                defer_job([weak] { check_settled(weak); });
            }
        });
    }

    void page_changed(AdwCarousel* carousel, guint index, gpointer)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<PagerRecord> record = record_of(GTK_WIDGET(carousel));
            if (!record || record->quiet || record->heading || !record->swiping || int(index) < 0)
                return;
            settle(*record, index);
        });
    }

    GtkWidget* create_pager(const zub::core::PropsValue&, uint64_t node_key)
    {
        GtkWidget* carousel = adw_carousel_new();
        adw_carousel_set_allow_mouse_drag(ADW_CAROUSEL(carousel), TRUE);
        gtk_widget_set_hexpand(carousel, TRUE);
        gtk_widget_set_vexpand(carousel, TRUE);
        auto record = std::make_shared<PagerRecord>();
        record->carousel = ADW_CAROUSEL(carousel);
        record->node_key = node_key;
        g_object_set_data_full(G_OBJECT(carousel), PAGER_DATA, new std::shared_ptr<PagerRecord>(record),
            [](gpointer held) { delete static_cast<std::shared_ptr<PagerRecord>*>(held); });
        g_signal_connect(carousel, "notify::position", G_CALLBACK(position_changed), nullptr);
        g_signal_connect(carousel, "page-changed", G_CALLBACK(page_changed), nullptr);
        return carousel;
    }

    // The core's state: the epoch later reports carry and the page to show (a page key is the
    // page's place among the pager's pages). A key the pager has no page for moves nothing.
    void update_pager(GtkWidget* widget, const zub::core::PropsValue& props)
    {
        const auto* update = props.get<zub::spec::PagerUpdate>();
        std::shared_ptr<PagerRecord> record = record_of(widget);
        if (!update || !record)
            return;
        record->epoch = update->epoch;
        AdwCarousel* carousel = record->carousel;
        if (update->selected >= adw_carousel_get_n_pages(carousel))
            return;
        if (adw_carousel_get_position(carousel) == double(update->selected))
            return;
        Quiet quiet(*record);
        record->swiping = false;
        record->heading = double(update->selected);
        adw_carousel_scroll_to(carousel, adw_carousel_get_nth_page(carousel, guint(update->selected)), FALSE);
        if (at_page(adw_carousel_get_position(carousel) - double(update->selected)))
            record->heading.reset();
    }

    RendererEntry pager_renderer()
    {
        return { zub::spec::PAGER_KIND, &create_pager, &update_pager, nullptr, nullptr };
    }
}

bool pager_attach(GtkWidget* parent, GtkWidget* child, uint64_t position)
{
    std::shared_ptr<PagerRecord> record = record_of(parent);
    if (!record)
        return false;
    if (gtk_widget_get_parent(child))
        return true;
    GtkWidget* page = new_cell(true);
    gtk_widget_set_hexpand(page, TRUE);
    gtk_widget_set_vexpand(page, TRUE);
    gtk_widget_set_parent(child, page);
    Quiet quiet(*record);
    guint count = adw_carousel_get_n_pages(record->carousel);
    adw_carousel_insert(record->carousel, page, position < count ? int(position) : -1);
    return true;
}

bool pager_detach(GtkWidget* parent, GtkWidget* child)
{
    std::shared_ptr<PagerRecord> record = record_of(parent);
    if (!record)
        return false;
    GtkWidget* page = gtk_widget_get_parent(child);
    if (!page || gtk_widget_get_parent(page) != GTK_WIDGET(record->carousel))
        return true;
    Quiet quiet(*record);
    remove_cell_child(page, child);
    adw_carousel_remove(record->carousel, page);
    return true;
}

static const RendererRegistration pager_registration { &pager_renderer };

}
