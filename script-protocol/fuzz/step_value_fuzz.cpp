// Steps held as JSON values (what script documents and the conformance runner hand over), under
// both sets of rules: decoding never crashes, both sets accept the same steps, and an accepted
// step with finite numbers encodes to a value that decodes back to it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <zub/script_protocol/step.hpp>

using namespace zub::script;

namespace {

bool finite_everywhere(const Json& value)
{
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    for (const auto& element : value)
        if ((element.is_structured() || element.is_number_float()) && !finite_everywhere(element))
            return false;
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Json value = Json::parse(data, data + size, nullptr, false);
    if (value.is_discarded())
        return 0;
    auto wire = decode_step_from_value(value, StepDialect::Wire);
    auto script = decode_step_from_value(value, StepDialect::Script);
    if (bool(wire) != bool(script))
        abort();
    if (!wire)
        return 0;
    if (!(*wire == *script))
        abort();
    Json object = wire->serialize();
    if (!finite_everywhere(value))
        return 0; // a number that is not finite is written as null and cannot come back
    auto again = decode_step_from_value(object, StepDialect::Script);
    if (!again || !(*again == *wire))
        abort();
    return 0;
}
