// libFuzzer entry for the Fluent reader and formatter: any input is parsed into a bundle set up
// like the localizer's (NUMBER, DATETIME, the number and date hooks) and every message and
// attribute is formatted with a few arguments. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <zub/localization/fluent_bundle.hpp>
#include <zub/localization/fluent_functions.hpp>
#include <zub/localization/formatting.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace l10n = zub::localization;
    namespace fluent = zub::localization::fluent;
    std::string_view source(reinterpret_cast<const char*>(data), size);
    fluent::Bundle bundle(size % 2 ? "fr" : "ar");
    bundle.set_number_hook(l10n::format_fluent_number);
    bundle.set_datetime_hook(l10n::format_fluent_datetime);
    bundle.add_function("NUMBER", l10n::number_function);
    bundle.add_function("DATETIME", l10n::datetime_function);
    (void)bundle.add_resource(fluent::parse(source));
    fluent::Resource resource = fluent::parse(source);
    fluent::Arguments args {
        { "n", fluent::Number { 1234.5, {} } },
        { "count", fluent::Number { 1, {} } },
        { "name", std::string("Zub") },
        { "d", std::string("2024-03-05T14:07") },
    };
    for (const auto& entry : resource.entries) {
        if (entry.is_term)
            continue;
        const fluent::Entry* message = bundle.message(entry.id);
        if (!message)
            continue;
        std::vector<std::string> errors;
        if (message->value)
            (void)bundle.format_pattern(*message->value, &args, errors);
        for (const auto& attribute : message->attributes)
            (void)bundle.format_pattern(attribute.value, &args, errors);
    }
    return 0;
}
