// Feeds arbitrary bytes to the Markdown reader of styled text; the document must be sound, and
// writing it and reading it back must give the same text.
#include <zub/spec/styled_codec.hpp>

#include "document_checks.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    zub::spec::StyledText doc = zub::spec::styled_from_markdown(input, zub::spec::Font {});
    zub::spec::fuzz::check_document(doc);
    std::string written = zub::spec::styled_to_markdown(doc, zub::spec::Font {});
    zub::spec::StyledText back = zub::spec::styled_from_markdown(written, zub::spec::Font {});
    zub::spec::fuzz::check_document(back);
    if (back.text != doc.text)
        std::abort();
    return 0;
}
