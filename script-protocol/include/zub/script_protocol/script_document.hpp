#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <zub/reactive/result.hpp>
#include <zub/script_protocol/json.hpp>
#include <zub/script_protocol/step.hpp>

// Script documents ("zubscript"): one YAML mapping whose "flow" lists the steps to run in order,
// each entry a single-key mapping from the verb to its params, with an optional "on_failure".
namespace zub::script {

// What a run does after a failed step ("continue" unless the document says "stop").
enum class FailurePolicy : uint8_t { Continue, Stop };

// One flow entry: the step, and the members of its params that the step itself does not hold
// ("skip_on", "only_on", "animation" and any other), kept to be written back.
struct ScriptStep {
    Step step;
    Json extra = Json::object();
};

// A whole document: its entries, its top-level members other than "flow" and "on_failure", and
// its policy.
struct Script {
    std::vector<ScriptStep> steps;
    Json extra = Json::object();
    FailurePolicy on_failure { FailurePolicy::Continue };

    // The document text in block layout: keys in ascending byte order, every flow entry on a line
    // of its own starting "- " at the left margin and every member of its params on a line of its
    // own. Never fails.
    std::string to_yaml() const;
};

// Reads a document: the first fault found gives its one text ("flow step 2: …", "script contains
// a non-finite number", the YAML reader's message, …). Leading byte-order marks are ignored; a
// text with several YAML documents, or whose aliases expand far beyond its own size, is refused.
zub::Result<Script, std::string> parse_script_body(std::string_view text);

// The steps of a document's flow in order (policy and extra members dropped).
zub::Result<std::vector<Step>, std::string> parse_script(std::string_view text);

// The document of the steps, policy "continue", no extra members.
std::string write_script(const std::vector<Step>& steps);

}
