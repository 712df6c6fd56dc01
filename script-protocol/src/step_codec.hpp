#pragma once

#include <string>
#include <string_view>

#include <zub/script_protocol/step.hpp>

namespace zub::script {

class JsonText;

// The step whose value the reader stands before, read under the wire rules. Failures are thrown as
// DecodeFailures; those without a position are the codec's own and take the reader's position.
Step decode_step_text(JsonText& text);

// The same from a value already parsed.
Step decode_step_value(const Json& value, StepDialect dialect);

// How a type error describes `value`: "null" (or "unit value" by the script rules), "boolean
// `true`", "integer `5`", "floating point `1.5`", "string \"abc\"", "sequence", "map".
std::string describe_value(const Json& value, StepDialect dialect);

// "invalid type: <description>, expected <expected>".
std::string invalid_type(const Json& value, std::string_view expected, StepDialect dialect);

}
