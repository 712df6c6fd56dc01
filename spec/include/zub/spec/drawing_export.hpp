#pragma once

#include <optional>
#include <string>
#include <vector>

#include <zub/core/images/image_types.hpp>
#include <zub/spec/drawing.hpp>
#include <zub/spec/node_props.hpp>

// Drawings as the units of image and PDF exports: a draw list with the size of its page.
namespace zub::spec {

// What the core's PDF export starts with: the pages in order and the document's information.
struct PdfExport {
    std::vector<zub::core::PdfPage> pages;
    zub::core::PdfMetadata metadata;
};

PdfExport pdf_export_record(std::vector<zub::core::PdfPage> pages, std::optional<std::string> title,
    std::optional<std::string> author);

struct Drawing {
    DrawList list;
    double width { 0 };
    double height { 0 };

    // An image source rendered from a copy of the list at `scale` pixels per unit.
    ImageSource to_image_source(double scale) const;
};

// The pages of one PDF document, in order, with its title and author.
struct PdfDocument {
    std::vector<Drawing> pages;
    std::optional<std::string> title;
    std::optional<std::string> author;

    // Appends the drawing as the next page, its size the page's size in points.
    PdfDocument page(Drawing drawing) &&;
    // The export record the core starts a PDF export with.
    PdfExport finish() &&;
};

}
