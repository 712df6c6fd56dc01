// Request lines of any bytes: parsing never crashes, a refusal always has a message that the reply
// line carries on one line, and an accepted step encodes to JSON that decodes back to the same step.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <zub/script_protocol/reply.hpp>
#include <zub/script_protocol/request.hpp>

using namespace zub::script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view line(reinterpret_cast<const char*>(data), size);
    auto request = parse_request(line);
    std::string out;
    if (!request) {
        if (request.error().empty())
            abort();
        if (!write_reply(Reply::failure("bad request: " + request.error()), out)
            || out.find('\n') != std::string::npos)
            abort();
        return 0;
    }
    Json object = request->step.serialize();
    if (!object.is_object() || !object.contains("op"))
        abort();
    // Numbers read from text are finite, so the encoding carries everything.
    auto again = decode_step_from_value(object);
    if (!again || !(*again == request->step))
        abort();
    if (!write_json(object, out))
        abort();
    auto from_text = decode_step(out);
    if (!from_text || !(*from_text == request->step))
        abort();
    (void)request->step.element_ids();
    return 0;
}
