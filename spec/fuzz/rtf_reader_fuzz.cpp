// Feeds arbitrary bytes to the RTF reader; the document it reads must be sound and writable.
#include <zub/spec/styled_codec.hpp>

#include "document_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    zub::spec::StyledText doc = zub::spec::styled_from_rtf(input, zub::spec::Font {});
    zub::spec::fuzz::check_document(doc);
    zub::spec::styled_to_rtf(doc, zub::spec::Font {});
    return 0;
}
