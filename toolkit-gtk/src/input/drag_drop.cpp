#include "drag_drop.hpp"

#include <memory>
#include <typeinfo>

#include <zub/gtk/input/gestures.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/drag_source.hpp>

namespace zub::gtk {

using zub::spec::TransferPayload;

namespace {
    GBytes* bytes_of(const std::vector<uint8_t>& data) { return g_bytes_new(data.data(), data.size()); }

    // A widget has at most one drag source and one drop target of ours: a new one replaces it.
    void remove_named_controller(GtkWidget* widget, const char* name)
    {
        std::vector<GtkEventController*> found;
        GListModel* list = gtk_widget_observe_controllers(widget);
        for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
            auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(list, i));
            if (g_strcmp0(gtk_event_controller_get_name(controller), name) == 0)
                found.push_back(controller);
            g_object_unref(controller);
        }
        g_object_unref(list);
        for (GtkEventController* controller : found)
            gtk_widget_remove_controller(widget, controller);
    }

    template <class T> std::shared_ptr<const T> value_as(const zub::core::PieceValue& value)
    {
        if (!value.data || !value.type || *value.type != typeid(T))
            return nullptr;
        return std::static_pointer_cast<const T>(value.data);
    }

    template <class T>
    void connect_shared(
        gpointer instance, const char* signal, GCallback handler, std::shared_ptr<const T> held)
    {
        connect_owned(instance, signal, handler, new std::shared_ptr<const T>(std::move(held)));
    }
    template <class T> const T& held_value(gpointer data)
    {
        return **static_cast<const std::shared_ptr<const T>*>(data);
    }

    // ---- drag source

    GdkContentProvider* prepare_drag(GtkDragSource* source, double x, double y, gpointer data)
    {
        return zub::process::ffi_guard(
            static_cast<GdkContentProvider*>(nullptr), [&]() -> GdkContentProvider* {
                const auto& provide = held_value<zub::spec::DragPayloadProvider>(data);
                std::optional<TransferPayload> payload = provide ? provide(x, y) : std::nullopt;
                if (!payload)
                    return nullptr;
                GdkContentProvider* content = drag_content(*payload);
                if (!content)
                    return nullptr;
                // The icon is the widget as it looks now, held where the press was.
                GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(source));
                GdkPaintable* icon = gtk_widget_paintable_new(widget);
                gtk_drag_source_set_icon(source, icon, saturate_to_i32(x), saturate_to_i32(y));
                g_object_unref(icon);
                return content;
            });
    }

    // ---- drop target

    zub::spec::DropOffer offer_of(GdkDrop* drop, double x, double y)
    {
        zub::spec::DropOffer offer;
        gsize count = 0;
        const char* const* types = gdk_content_formats_get_mime_types(gdk_drop_get_formats(drop), &count);
        for (gsize i = 0; types && i < count; ++i)
            offer.mime_types.emplace_back(types[i]);
        if (gdk_drop_get_actions(drop) & GDK_ACTION_COPY)
            offer.operations.push_back(1);
        offer.x = x;
        offer.y = y;
        offer.local = gdk_drop_get_drag(drop) != nullptr;
        return offer;
    }

    GdkDragAction drop_hover(GtkDropTargetAsync*, GdkDrop* drop, double x, double y, gpointer data)
    {
        return zub::process::ffi_guard(GdkDragAction(0), [&] {
            uint8_t operation
                = zub::spec::drop_target_hover(held_value<zub::spec::DropTarget>(data), offer_of(drop, x, y));
            return operation != 0 ? GDK_ACTION_COPY : GdkDragAction(0);
        });
    }

    void drop_leave(GtkDropTargetAsync*, GdkDrop*, gpointer data)
    {
        zub::process::ffi_guard(
            [&] { zub::spec::drop_target_leave(held_value<zub::spec::DropTarget>(data)); });
    }

    // One accepted drop, from the drop signal until it is finished (once) with the action.
    struct DropTask {
        GdkDrop* drop { nullptr };
        GCancellable* cancellable { g_cancellable_new() };
        std::shared_ptr<const zub::spec::DropTarget> target;
        zub::spec::DropOffer offer;
        std::vector<std::string> types;
        gint64 started { g_get_monotonic_time() };
        guint timer { 0 };
        bool finished { false };
        ~DropTask()
        {
            g_object_unref(cancellable);
            g_object_unref(drop);
        }
    };
    using TaskRef = std::shared_ptr<DropTask>;

    void finish_drop(const TaskRef& task, GdkDragAction action)
    {
        if (task->finished)
            return;
        task->finished = true;
        if (task->timer)
            g_source_remove(std::exchange(task->timer, 0));
        g_cancellable_cancel(task->cancellable);
        gdk_drop_finish(task->drop, action);
    }

    void drop_read_ready(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<TaskRef> held(static_cast<TaskRef*>(data));
        TaskRef task = *held;
        const char* chosen = nullptr;
        GError* error = nullptr;
        GInputStream* stream = gdk_drop_read_finish(GDK_DROP(source), result, &chosen, &error);
        g_clear_error(&error);
        if (task->finished) {
            if (stream)
                g_object_unref(stream);
            return;
        }
        if (!stream) {
            finish_drop(task, GdkDragAction(0));
            return;
        }
        gint64 spent_ms = (g_get_monotonic_time() - task->started) / 1000;
        unsigned left = spent_ms >= DROP_READ_MILLISECONDS ? 0 : unsigned(DROP_READ_MILLISECONDS - spent_ms);
        std::string type = chosen ? chosen : "";
        read_drop_stream(stream, type, zub::spec::TRANSFER_MAX_BYTES, left,
            [task](std::optional<TransferPayload> payload) {
                if (task->finished)
                    return;
                bool handled
                    = payload && zub::spec::drop_target_drop(*task->target, task->offer, std::move(*payload));
                finish_drop(task, handled ? GDK_ACTION_COPY : GdkDragAction(0));
            });
        g_object_unref(stream);
    }

    gboolean drop_dropped(GtkDropTargetAsync*, GdkDrop* drop, double x, double y, gpointer data)
    {
        return zub::process::ffi_guard(FALSE, [&]() -> gboolean {
            const auto& held = *static_cast<const std::shared_ptr<const zub::spec::DropTarget>*>(data);
            zub::spec::DropOffer offer = offer_of(drop, x, y);
            if (zub::spec::drop_target_hover(*held, offer) == 0)
                return FALSE;
            auto task = std::make_shared<DropTask>();
            task->drop = GDK_DROP(g_object_ref(drop));
            task->target = held;
            task->offer = std::move(offer);
            task->types = drop_read_preference(held->accepted_types);
            // GTK is never left waiting: whatever has not arrived in time finishes with no action.
            task->timer = g_timeout_add_full(
                G_PRIORITY_DEFAULT, DROP_READ_MILLISECONDS,
                [](gpointer data) -> gboolean {
                    TaskRef task = *static_cast<TaskRef*>(data);
                    task->timer = 0;
                    finish_drop(task, GdkDragAction(0));
                    return G_SOURCE_REMOVE;
                },
                new TaskRef(task), [](gpointer data) { delete static_cast<TaskRef*>(data); });
            std::vector<const char*> types;
            for (const std::string& type : task->types)
                types.push_back(type.c_str());
            types.push_back(nullptr);
            gdk_drop_read_async(drop, types.data(), G_PRIORITY_DEFAULT, task->cancellable, drop_read_ready,
                new TaskRef(task));
            return TRUE;
        });
    }

    // ---- stream reading

    struct StreamRead {
        GInputStream* stream { nullptr };
        GCancellable* cancellable { g_cancellable_new() };
        std::string mime_type;
        size_t limit { 0 };
        std::vector<uint8_t> buffer;
        DropReadDone done;
        guint timer { 0 };
        bool finished { false };
        ~StreamRead()
        {
            g_object_unref(cancellable);
            g_object_unref(stream);
        }
    };
    using ReadRef = std::shared_ptr<StreamRead>;

    void end_read(const ReadRef& read, std::optional<TransferPayload> result)
    {
        if (read->finished)
            return;
        read->finished = true;
        if (read->timer)
            g_source_remove(std::exchange(read->timer, 0));
        g_cancellable_cancel(read->cancellable);
        read->buffer.clear();
        DropReadDone done = std::move(read->done);
        if (done)
            zub::process::ffi_guard([&] { done(std::move(result)); });
    }

    std::optional<TransferPayload> payload_of(StreamRead& read)
    {
        if (read.mime_type == zub::spec::TRANSFER_MIME)
            return zub::spec::transfer_decode(read.buffer);
        zub::spec::TransferRepresentation representation { read.mime_type,
            std::make_shared<const std::vector<uint8_t>>(std::move(read.buffer)) };
        return TransferPayload { { zub::spec::TransferItem { { std::move(representation) } } } };
    }

    void read_next(const ReadRef& read);

    void chunk_ready(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<ReadRef> held(static_cast<ReadRef*>(data));
        ReadRef read = *held;
        GError* error = nullptr;
        GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        g_clear_error(&error);
        if (read->finished || !bytes) {
            if (bytes)
                g_bytes_unref(bytes);
            end_read(read, std::nullopt);
            return;
        }
        gsize size = 0;
        const auto* chunk = static_cast<const uint8_t*>(g_bytes_get_data(bytes, &size));
        if (size == 0) {
            g_bytes_unref(bytes);
            std::optional<TransferPayload> payload = payload_of(*read);
            end_read(read, std::move(payload));
            return;
        }
        // Too much is nothing at all: a drop is never delivered cut short.
        if (size > read->limit - read->buffer.size()) {
            g_bytes_unref(bytes);
            end_read(read, std::nullopt);
            return;
        }
        read->buffer.insert(read->buffer.end(), chunk, chunk + size);
        g_bytes_unref(bytes);
        read_next(read);
    }

    void read_next(const ReadRef& read)
    {
        g_input_stream_read_bytes_async(read->stream, DROP_READ_CHUNK, G_PRIORITY_DEFAULT, read->cancellable,
            chunk_ready, new ReadRef(read));
    }
}

GdkContentProvider* drag_content(const TransferPayload& payload)
{
    std::optional<std::vector<uint8_t>> encoded = zub::spec::transfer_encode(payload);
    if (!encoded)
        return nullptr;
    std::vector<GdkContentProvider*> providers;
    GBytes* transfer = bytes_of(*encoded);
    providers.push_back(
        gdk_content_provider_new_for_bytes(std::string(zub::spec::TRANSFER_MIME).c_str(), transfer));
    g_bytes_unref(transfer);
    // Other applications see the first item only, in its own types.
    if (!payload.items.empty())
        for (const zub::spec::TransferRepresentation& representation :
            payload.items.front().representations) {
            GBytes* bytes = representation.data ? bytes_of(*representation.data) : g_bytes_new(nullptr, 0);
            providers.push_back(gdk_content_provider_new_for_bytes(representation.mime_type.c_str(), bytes));
            g_bytes_unref(bytes);
        }
    return gdk_content_provider_new_union(providers.data(), providers.size());
}

std::vector<std::string> drop_read_preference(const std::vector<std::string>& accepted)
{
    std::vector<std::string> types { std::string(zub::spec::TRANSFER_MIME) };
    for (const std::string& type : accepted)
        if (type != zub::spec::TRANSFER_MIME)
            types.push_back(type);
    return types;
}

void read_drop_stream(
    GInputStream* stream, std::string mime_type, size_t limit, unsigned timeout_ms, DropReadDone done)
{
    auto read = std::make_shared<StreamRead>();
    read->stream = G_INPUT_STREAM(g_object_ref(stream));
    read->mime_type = std::move(mime_type);
    read->limit = limit;
    read->done = std::move(done);
    read->timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, timeout_ms,
        [](gpointer data) -> gboolean {
            ReadRef read = *static_cast<ReadRef*>(data);
            read->timer = 0;
            end_read(read, std::nullopt);
            return G_SOURCE_REMOVE;
        },
        new ReadRef(read), [](gpointer data) { delete static_cast<ReadRef*>(data); });
    read_next(read);
}

void GtkToolkit::set_native_drag_source(
    const zub::core::NativeView& view, const zub::core::DragProvider& provider)
{
    GtkWidget* widget = widget_of(view);
    std::shared_ptr<const zub::spec::DragPayloadProvider> provide
        = value_as<zub::spec::DragPayloadProvider>(provider);
    if (!widget)
        return;
    remove_named_controller(widget, DRAG_SOURCE_CONTROLLER);
    if (!provide || !*provide)
        return;
    make_hit_testable(widget);
    GtkDragSource* source = gtk_drag_source_new();
    gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
    gtk_event_controller_set_name(GTK_EVENT_CONTROLLER(source), DRAG_SOURCE_CONTROLLER);
    connect_shared(source, "prepare", G_CALLBACK(prepare_drag), std::move(provide));
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(source));
}

void GtkToolkit::set_native_drop_target(
    const zub::core::NativeView& view, const zub::core::DropTargetRecord& record)
{
    GtkWidget* widget = widget_of(view);
    std::shared_ptr<const zub::spec::DropTarget> target = value_as<zub::spec::DropTarget>(record.handlers);
    if (!widget)
        return;
    remove_named_controller(widget, DROP_TARGET_CONTROLLER);
    if (!target)
        return;
    make_hit_testable(widget);
    GdkContentFormatsBuilder* builder = gdk_content_formats_builder_new();
    for (const std::string& type : target->accepted_types)
        if (zub::spec::is_valid_mime_type(type))
            gdk_content_formats_builder_add_mime_type(builder, type.c_str());
    gdk_content_formats_builder_add_mime_type(builder, std::string(zub::spec::TRANSFER_MIME).c_str());
    GdkContentFormats* formats = gdk_content_formats_builder_free_to_formats(builder);
    GtkDropTargetAsync* drop = gtk_drop_target_async_new(formats, GDK_ACTION_COPY);
    gtk_event_controller_set_name(GTK_EVENT_CONTROLLER(drop), DROP_TARGET_CONTROLLER);
    connect_shared(drop, "drag-enter", G_CALLBACK(drop_hover), target);
    connect_shared(drop, "drag-motion", G_CALLBACK(drop_hover), target);
    connect_shared(drop, "drag-leave", G_CALLBACK(drop_leave), target);
    connect_shared(drop, "drop", G_CALLBACK(drop_dropped), target);
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(drop));
}

}
