// Drag and drop through the backend: what a drag offers, how a dropped stream becomes a payload
// (size limit, time limit, the transfer format), and the controllers the hooks install.

#include "gtk_tree_fixture.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include "input/drag_drop.hpp"

#include <zub/core/tree/accessors.hpp>
#include <zub/spec/drag_source.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::spec::TransferItem;
    using zub::spec::TransferPayload;
    using zub::spec::TransferRepresentation;

    zub::spec::SharedBytes bytes(std::string_view text)
    {
        return std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
    }
    TransferRepresentation rep(std::string type, std::string_view text)
    {
        return { std::move(type), bytes(text) };
    }
    std::string text_of(const zub::spec::SharedBytes& data)
    {
        return data ? std::string(data->begin(), data->end()) : "<none>";
    }

    std::vector<std::string> mime_types(GdkContentFormats* formats)
    {
        gsize count = 0;
        const char* const* types = gdk_content_formats_get_mime_types(formats, &count);
        return std::vector<std::string>(types, types + count);
    }

    // The bytes the provider writes for `type`.
    std::optional<std::string> written(GdkContentProvider* provider, const char* type)
    {
        GOutputStream* out = g_memory_output_stream_new_resizable();
        struct Wait {
            bool done { false };
            bool ok { false };
        } wait;
        gdk_content_provider_write_mime_type_async(
            provider, type, out, G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* w = static_cast<Wait*>(data);
                w->ok = gdk_content_provider_write_mime_type_finish(
                    GDK_CONTENT_PROVIDER(source), result, nullptr);
                w->done = true;
            },
            &wait);
        run_until([&] { return wait.done; }, std::chrono::seconds(5));
        std::optional<std::string> text;
        if (wait.ok) {
            g_output_stream_close(out, nullptr, nullptr);
            auto* data
                = static_cast<const char*>(g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(out)));
            text = std::string(
                data ? data : "", g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(out)));
        }
        g_object_unref(out);
        return text;
    }

    TEST(DragContent, TheTransferFormatComesFirstAndOnlyTheFirstItemIsOfferedInItsOwnTypes)
    {
        TransferPayload payload { { TransferItem {
                                        { rep("text/plain", "one"), rep("text/html", "<b>one</b>") } },
            TransferItem { { rep("image/png", "PNG") } } } };
        GdkContentProvider* provider = drag_content(payload);
        ASSERT_TRUE(provider);
        GdkContentFormats* formats = gdk_content_provider_ref_formats(provider);
        EXPECT_EQ(mime_types(formats),
            (std::vector<std::string> { "application/vnd.zub.transfer", "text/plain", "text/html" }));
        gdk_content_formats_unref(formats);

        EXPECT_EQ(written(provider, "text/html"), std::optional<std::string>("<b>one</b>"));
        std::optional<std::string> transfer = written(provider, "application/vnd.zub.transfer");
        ASSERT_TRUE(transfer);
        std::optional<TransferPayload> decoded = zub::spec::transfer_decode(
            std::span(reinterpret_cast<const uint8_t*>(transfer->data()), transfer->size()));
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->items.size(), 2u) << "the transfer format carries every item";
        EXPECT_EQ(text_of(decoded->items[1].representations[0].data), "PNG");
        g_object_unref(provider);

        TransferPayload broken { { TransferItem { { rep("not a type", "x") } } } };
        EXPECT_FALSE(drag_content(broken)) << "a payload that cannot be encoded offers nothing";
    }

    TEST(DropPreference, TheTransferFormatIsAskedForFirstAndOnce)
    {
        EXPECT_EQ(drop_read_preference({ "text/plain", "application/vnd.zub.transfer", "image/png" }),
            (std::vector<std::string> { "application/vnd.zub.transfer", "text/plain", "image/png" }));
        EXPECT_EQ(drop_read_preference({}), (std::vector<std::string> { "application/vnd.zub.transfer" }));
    }

    struct ReadResult {
        bool done { false };
        int calls { 0 };
        std::optional<TransferPayload> payload;
    };

    ReadResult read_all(
        GInputStream* stream, const std::string& type, size_t limit, unsigned timeout_ms = 5000)
    {
        auto result = std::make_shared<ReadResult>();
        read_drop_stream(stream, type, limit, timeout_ms, [result](std::optional<TransferPayload> payload) {
            result->done = true;
            ++result->calls;
            result->payload = std::move(payload);
        });
        run_until([&] { return result->done; }, std::chrono::seconds(10));
        run_pending();
        return *result;
    }

    GInputStream* memory_stream(const std::string& data)
    {
        GBytes* content = g_bytes_new(data.data(), data.size());
        GInputStream* stream = g_memory_input_stream_new_from_bytes(content);
        g_bytes_unref(content);
        return stream;
    }

    TEST(DropStreams, OtherTypesBecomeOneItemAndTooMuchIsNothing)
    {
        struct Case {
            const char* name;
            size_t size;
            size_t limit;
            bool delivered;
        };
        const Case cases[] = {
            { "a short text", 5, 1000, true },
            { "an empty stream is one empty item", 0, 1000, true },
            { "several chunks up to the limit exactly", 2 * DROP_READ_CHUNK + 17, 2 * DROP_READ_CHUNK + 17,
                true },
            { "one byte past the limit", 2 * DROP_READ_CHUNK + 18, 2 * DROP_READ_CHUNK + 17, false },
            { "one chunk past a limit inside it", DROP_READ_CHUNK, DROP_READ_CHUNK - 1, false },
        };
        for (const Case& c : cases) {
            std::string data(c.size, 'x');
            if (!data.empty())
                data.back() = 'y';
            GInputStream* stream = memory_stream(data);
            ReadResult result = read_all(stream, "text/plain", c.limit);
            g_object_unref(stream);
            ASSERT_TRUE(result.done) << c.name;
            EXPECT_EQ(result.calls, 1) << c.name;
            EXPECT_EQ(bool(result.payload), c.delivered) << c.name;
            if (!result.payload || !c.delivered)
                continue;
            ASSERT_EQ(result.payload->items.size(), 1u) << c.name;
            ASSERT_EQ(result.payload->items[0].representations.size(), 1u) << c.name;
            EXPECT_EQ(result.payload->items[0].representations[0].mime_type, "text/plain") << c.name;
            EXPECT_EQ(text_of(result.payload->items[0].representations[0].data), data) << c.name;
        }
    }

    TEST(DropStreams, TheTransferFormatIsDecodedAndABrokenOneGivesNothing)
    {
        TransferPayload sent { { TransferItem { { rep("text/plain", "a") } },
            TransferItem { { rep("text/uri-list", "file:///x") } } } };
        std::vector<uint8_t> encoded = *zub::spec::transfer_encode(sent);
        GInputStream* stream = memory_stream(std::string(encoded.begin(), encoded.end()));
        ReadResult result = read_all(stream, "application/vnd.zub.transfer", zub::spec::TRANSFER_MAX_BYTES);
        g_object_unref(stream);
        ASSERT_TRUE(result.payload);
        ASSERT_EQ(result.payload->items.size(), 2u);
        EXPECT_EQ(text_of(result.payload->items[1].representations[0].data), "file:///x");

        GInputStream* broken = memory_stream("not a transfer");
        result = read_all(broken, "application/vnd.zub.transfer", zub::spec::TRANSFER_MAX_BYTES);
        g_object_unref(broken);
        EXPECT_TRUE(result.done);
        EXPECT_FALSE(result.payload);
    }

    TEST(DropStreams, AStalledOrFailingSourceGivesNothingOnce)
    {
        // A connected socket nobody writes to: the read waits until the time limit.
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        GSocket* socket = g_socket_new_from_fd(fds[0], nullptr);
        ASSERT_TRUE(socket);
        GSocketConnection* connection = g_socket_connection_factory_create_connection(socket);
        gint64 started = g_get_monotonic_time();
        ReadResult stalled
            = read_all(g_io_stream_get_input_stream(G_IO_STREAM(connection)), "text/plain", 1000, 200);
        gint64 waited_ms = (g_get_monotonic_time() - started) / 1000;
        EXPECT_TRUE(stalled.done);
        EXPECT_EQ(stalled.calls, 1);
        EXPECT_FALSE(stalled.payload);
        EXPECT_GE(waited_ms, 190) << "it waited for the time limit";
        // Data arriving after the limit changes nothing.
        ASSERT_EQ(write(fds[1], "late", 4), 4);
        run_pending();
        g_object_unref(connection);
        g_object_unref(socket);
        close(fds[1]);

        GInputStream* closed = memory_stream("gone");
        g_input_stream_close(closed, nullptr, nullptr);
        ReadResult failed = read_all(closed, "text/plain", 1000);
        g_object_unref(closed);
        EXPECT_TRUE(failed.done);
        EXPECT_FALSE(failed.payload) << "a read error delivers nothing";
    }

    class DragHooks : public GtkTreeFixture {
    protected:
        template <class T> std::vector<T*> named(GtkWidget* widget, const char* name, GType type)
        {
            std::vector<T*> found;
            for (GtkEventController* controller : controllers_on(widget))
                if (g_strcmp0(gtk_event_controller_get_name(controller), name) == 0) {
                    EXPECT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(controller, type));
                    found.push_back(reinterpret_cast<T*>(controller));
                }
            return found;
        }
        template <class T> zub::core::PieceValue piece_value(T value)
        {
            return zub::core::PieceValue { std::make_shared<const T>(std::move(value)), &typeid(T) };
        }
    };

    // Installed through the tree, as pieces do.
    TEST_F(DragHooks, ADragSourceAsksItsProviderWhereTheDragStarts)
    {
        NodeId node = append(*zub::core::current_root(), "zub.container", zub::spec::ContainerProps {});
        GtkWidget* widget = widget_for(node);
        std::vector<std::pair<double, double>> asked;
        bool give = true;
        zub::spec::DragPayloadProvider provider = [&](double x, double y) -> std::optional<TransferPayload> {
            asked.emplace_back(x, y);
            if (!give)
                return std::nullopt;
            return TransferPayload { { TransferItem { { rep("text/plain", "dragged") } } } };
        };
        zub::core::with_tree_call(&zub::core::NativeTree::set_drag_source, node, piece_value(provider));
        zub::core::with_tree_call(&zub::core::NativeTree::set_drag_source, node, piece_value(provider));
        std::vector<GtkDragSource*> sources
            = named<GtkDragSource>(widget, DRAG_SOURCE_CONTROLLER, GTK_TYPE_DRAG_SOURCE);
        ASSERT_EQ(sources.size(), 1u) << "a new source replaces the old one";
        EXPECT_EQ(gtk_drag_source_get_actions(sources[0]), GDK_ACTION_COPY);
        EXPECT_TRUE(gtk_widget_get_can_target(widget));

        GdkContentProvider* content = nullptr;
        g_signal_emit_by_name(sources[0], "prepare", 3.5, 4.0, &content);
        ASSERT_TRUE(content);
        EXPECT_EQ(asked, (std::vector<std::pair<double, double>> { { 3.5, 4.0 } }));
        EXPECT_EQ(written(content, "text/plain"), std::optional<std::string>("dragged"));
        g_object_unref(content);

        give = false;
        content = nullptr;
        g_signal_emit_by_name(sources[0], "prepare", 1.0, 1.0, &content);
        EXPECT_FALSE(content) << "no payload, no drag";

        // A provider of a kind the backend does not know takes the source away.
        zub::core::with_tree_call(
            &zub::core::NativeTree::set_drag_source, node, piece_value(std::string("not a provider")));
        EXPECT_TRUE(named<GtkDragSource>(widget, DRAG_SOURCE_CONTROLLER, GTK_TYPE_DRAG_SOURCE).empty());
    }

    TEST_F(DragHooks, ADropTargetAcceptsItsTypesAndTheTransferFormatByCopying)
    {
        NodeId node = append(*zub::core::current_root(), "zub.container", zub::spec::ContainerProps {});
        GtkWidget* widget = widget_for(node);
        zub::spec::DropTarget target;
        target.accepted_types = { "text/plain", "bad type", "image/png" };
        zub::core::DropTargetRecord record { target.accepted_types, piece_value(target) };
        zub::core::with_tree_call(&zub::core::NativeTree::set_drop_target, node, record);
        zub::core::with_tree_call(&zub::core::NativeTree::set_drop_target, node, record);
        std::vector<GtkDropTargetAsync*> targets
            = named<GtkDropTargetAsync>(widget, DROP_TARGET_CONTROLLER, GTK_TYPE_DROP_TARGET_ASYNC);
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(gtk_drop_target_async_get_actions(targets[0]), GDK_ACTION_COPY);
        EXPECT_EQ(mime_types(gtk_drop_target_async_get_formats(targets[0])),
            (std::vector<std::string> { "text/plain", "image/png", "application/vnd.zub.transfer" }))
            << "an invalid type is left out";
        EXPECT_TRUE(gtk_widget_get_can_target(widget));

        zub::core::with_tree_call(&zub::core::NativeTree::set_drop_target, node,
            zub::core::DropTargetRecord { {}, zub::core::PieceValue {} });
        EXPECT_TRUE(
            named<GtkDropTargetAsync>(widget, DROP_TARGET_CONTROLLER, GTK_TYPE_DROP_TARGET_ASYNC).empty());
    }

}
}
