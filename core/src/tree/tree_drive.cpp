#include <zub/core/automation/element_id_base.hpp>
#include <zub/core/tree/native_tree.hpp>

#include <zub/core/images/image_requests.hpp>
#include <zub/core/runtime/event_pump.hpp>

// The window bar, synthesized text and snapshots: the tree finds the widget and hands the call to
// the toolkit.
namespace zub::core {

bool NativeTree::set_toolbar_items(NodeId window, const std::vector<BarOp>& ops)
{
    const Node* n = node(window);
    if (!n || !n->native_view)
        return false;
    // The ids of placed items join the element-id catalogue, whether or not a bar takes them.
    for (const BarOp& op : ops)
        if (op.kind == BarOp::Kind::Place && !op.item.id.empty())
            m_element_ids.emplace(element_id_base(op.item.id));
    return m_toolkit->set_native_toolbar_items(n->native_view, ops);
}

bool NativeTree::update_toolbar_item(NodeId window, const BarItemUpdate& update)
{
    const Node* n = node(window);
    if (!n || !n->native_view)
        return false;
    return m_toolkit->update_native_toolbar_item(n->native_view, update);
}

void NativeTree::set_synthesized_text(NodeId id, std::string_view text)
{
    NodeId view = view_lookup(id);
    if (const Node* n = node(view))
        m_toolkit->set_native_text(n->native_view, n->kind_key(), text);
}

namespace {
    using Png = zub::Result<std::vector<uint8_t>, std::string>;
}

// The main window's content widget is the view of the first root entry's node.
Png NativeTree::snapshot_png()
{
    const Node* n = m_roots.empty() ? nullptr : node(m_roots.front().root);
    if (!n || !n->native_view)
        return zub::Err { std::string("no window") };
    return m_toolkit->native_snapshot_png(n->native_view);
}

Png NativeTree::snapshot_window(NodeId root)
{
    if (!m_roots.empty() && m_roots.front().root == root)
        return snapshot_png();
    const Node* n = node(root);
    if (!n || !n->native_view)
        return zub::Err { std::string("window is gone") };
    return m_toolkit->native_snapshot_png(n->native_view);
}

Png NativeTree::capture_root()
{
    const Node* n = m_roots.empty() ? nullptr : node(m_roots.front().root);
    if (!n || !n->native_view)
        return zub::Err { std::string("no window") };
    return m_toolkit->native_capture_window(n->native_view);
}

CaptureStatus NativeTree::render_checkpoint(std::optional<NodeId> root, uint32_t revision)
{
    bool main = !root || root->version == 0 || *root == NodeId::null()
        || (!m_roots.empty() && m_roots.front().root == *root);
    if (main) {
        const Node* n = m_roots.empty() ? nullptr : node(m_roots.front().root);
        if (!n || !n->native_view)
            return CaptureStatus::failed("no window to capture");
        return m_toolkit->arm_render_checkpoint(n->native_view, revision);
    }
    const Node* n = node(*root);
    if (!n || !n->native_view)
        return CaptureStatus::failed("window is gone");
    return m_toolkit->arm_render_checkpoint(n->native_view, revision);
}

// Image work a toolkit did not start still gets its one completion.
void NativeTree::decode_image(uint64_t request, uint64_t image, const SharedBytes& bytes)
{
    if (!m_toolkit->start_decode(request, image, bytes))
        post_event(WINDOW_ROOT_KEY,
            image_completion_event(
                EventKind::ImageDecoded, request, DecodeResult(zub::Err { ImageError::Unavailable })));
}

void NativeTree::encode_image(uint64_t request, uint64_t image, const EncodeOptions& options)
{
    if (!m_toolkit->start_encode(request, image, options))
        post_event(WINDOW_ROOT_KEY,
            image_completion_event(
                EventKind::ImageEncoded, request, EncodeResult(zub::Err { ImageError::Unavailable })));
}

void NativeTree::render_drawing(
    uint64_t request, uint64_t image, const DrawList& drawing, double width, double height, double scale)
{
    if (!m_toolkit->start_render(request, image, drawing, width, height, scale))
        post_event(WINDOW_ROOT_KEY,
            image_completion_event(
                EventKind::ImageRendered, request, RenderResult(zub::Err { ExportError::unavailable() })));
}

void NativeTree::render_pdf(uint64_t request, const std::vector<PdfPage>& pages, const PdfMetadata& metadata)
{
    if (!m_toolkit->start_pdf(request, pages, metadata))
        post_event(WINDOW_ROOT_KEY,
            image_completion_event(
                EventKind::PdfExported, request, PdfResult(zub::Err { ExportError::unavailable() })));
}

}
