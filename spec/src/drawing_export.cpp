#include <zub/spec/drawing_export.hpp>

#include <memory>
#include <utility>

namespace zub::spec {

ImageSource Drawing::to_image_source(double scale) const
{
    return ImageSource::from_drawing(list, width, height, scale);
}

PdfDocument PdfDocument::page(Drawing drawing) &&
{
    pages.push_back(std::move(drawing));
    return std::move(*this);
}

PdfExport pdf_export_record(std::vector<zub::core::PdfPage> pages, std::optional<std::string> title,
    std::optional<std::string> author)
{
    return { std::move(pages), { std::move(title), std::move(author) } };
}

PdfExport PdfDocument::finish() &&
{
    std::vector<zub::core::PdfPage> out;
    out.reserve(pages.size());
    for (Drawing& drawing : pages)
        out.push_back(
            { std::make_shared<const DrawList>(std::move(drawing.list)), drawing.width, drawing.height });
    pages.clear();
    return pdf_export_record(std::move(out), std::move(title), std::move(author));
}

}
