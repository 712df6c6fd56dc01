#include "pdf_export.hpp"

#include <cairo-pdf.h>

#include "draw_list_painter.hpp"

namespace zub::gtk {

namespace {
    cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length)
    {
        auto* out = static_cast<zub::core::Bytes*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    }

    zub::core::PdfResult failure(cairo_status_t status)
    {
        return zub::Err { zub::core::ExportError::failed(cairo_status_to_string(status)) };
    }
}

zub::core::PdfResult export_pdf_document(
    const std::vector<zub::core::PdfPage>& pages, const zub::core::PdfMetadata& metadata)
{
    static const zub::spec::DrawList empty;
    zub::core::Bytes document;
    double first_width = pages.empty() ? 1.0 : pages.front().width;
    double first_height = pages.empty() ? 1.0 : pages.front().height;
    cairo_surface_t* surface
        = cairo_pdf_surface_create_for_stream(append_bytes, &document, first_width, first_height);
    if (cairo_status_t status = cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return failure(status);
    }
    if (metadata.title)
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, metadata.title->c_str());
    if (metadata.author)
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, metadata.author->c_str());
    for (const zub::core::PdfPage& page : pages) {
        cairo_pdf_surface_set_size(surface, page.width, page.height);
        cairo_t* cr = cairo_create(surface);
        cairo_status_t status = cairo_status(cr);
        if (status == CAIRO_STATUS_SUCCESS) {
            auto drawing = std::static_pointer_cast<const zub::spec::DrawList>(page.drawing);
            paint_draw_list(cr, drawing ? *drawing : empty);
            cairo_show_page(cr);
            status = cairo_status(cr);
        }
        cairo_destroy(cr);
        if (status != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return failure(status);
        }
    }
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return failure(status);
    return document;
}

}
