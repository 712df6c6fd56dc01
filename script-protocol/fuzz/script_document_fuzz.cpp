// Script documents of any bytes: reading never crashes and stays within bounded memory (aliases,
// nesting and long scalars included); a refusal has a message; a document that reads writes back
// to a text that reads to the same steps, policy and extra members.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <zub/script_protocol/script_document.hpp>

using namespace zub::script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto script = parse_script_body(text);
    if (!script.is_ok()) {
        if (script.error().empty())
            abort();
        return 0;
    }
    std::string written = script.value().to_yaml();
    auto again = parse_script_body(written);
    if (!again.is_ok())
        abort();
    if (again.value().on_failure != script.value().on_failure || again.value().extra != script.value().extra
        || again.value().steps.size() != script.value().steps.size())
        abort();
    for (size_t i = 0; i < again.value().steps.size(); ++i)
        if (!(again.value().steps[i].step == script.value().steps[i].step))
            abort();
    return 0;
}
