// Feeds arbitrary bytes to the HTML reader. Whatever it reads must be a sound document (runs and
// paragraph runs inside the text, on character boundaries) that the writer can write again.
#include <zub/spec/styled_codec.hpp>

#include "document_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    zub::spec::StyledText doc = zub::spec::styled_from_html(input, zub::spec::Font {});
    zub::spec::fuzz::check_document(doc);
    zub::spec::styled_to_html(doc, zub::spec::Font {});
    return 0;
}
