#pragma once

#include <string>
#include <string_view>

#include <zub/reactive/result.hpp>
#include <zub/script_protocol/step.hpp>

namespace zub::script {

// One automation request line: the token the client presents and the step to run.
struct Request {
    std::string token;
    Step step;
};

// Reads one request line: the object {"token": text, "step": step} (members in any order, other
// members skipped, each of the two at most once) or the array [token, step], with white space
// around it and nothing else. Nesting is limited to 128 levels. The error is the message the agent
// sends behind "bad request: ", ending with " at line L column C".
zub::Result<Request, std::string> parse_request(std::string_view line);

}
