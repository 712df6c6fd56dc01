#pragma once

#include <vector>

#include <zub/core/images/image_types.hpp>

// Drawings as the pages of one PDF document, through cairo's PDF surface.
namespace zub::gtk {

// Each page is sized as asked and shows its drawing; the title and author go into the document's
// information. No pages give an empty document of 1 × 1 points. A drawing-library failure answers
// its message.
zub::core::PdfResult export_pdf_document(
    const std::vector<zub::core::PdfPage>& pages, const zub::core::PdfMetadata& metadata);

}
