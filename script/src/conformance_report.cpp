#include <zub/script/conformance.hpp>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/tree_access.hpp>

// The conformance report, the tests listing, the capability table and the test-name filter.
namespace zub::script {

TestRecord TestRecord::start(const core::TestDescriptor& test)
{
    TestRecord record;
    record.name = test.name;
    record.kind = test.headless ? "headless" : "gui";
    record.proves = test.proves;
    return record;
}

Json TestRecord::to_json() const
{
    Json out = Json::object();
    out["name"] = name;
    out["kind"] = kind;
    out["verdict"] = verdict;
    if (message)
        out["message"] = *message;
    if (reason)
        out["reason"] = *reason;
    out["ms"] = ms;
    out["proves"] = proves;
    out["shots"] = shots;
    if (!native_unread.empty())
        out["native_unread"] = native_unread;
    return out;
}

Json ShotRecord::to_json() const
{
    return Json { { "test", test }, { "name", name }, { "png_base64", png_base64 } };
}

zub::Result<Json, std::string> ConformanceReport::to_json() const
{
    Json out = Json::object();
    out["caps"] = Json(caps);
    out["shots"] = Json::array();
    for (const ShotRecord& shot : shots)
        out["shots"].push_back(shot.to_json());
    out["tests"] = Json::array();
    for (const TestRecord& test : tests)
        out["tests"].push_back(test.to_json());
    // The reply writer refuses what JSON cannot carry; find it here, while the report is ours.
    std::string text;
    if (auto written = write_json(out, text); written.is_err())
        return zub::Err { written.error() };
    return out;
}

std::map<std::string, std::string> capability_support_map()
{
    std::map<std::string, std::string> caps;
    for (uint8_t code = 0; code < core::CAP_COUNT; ++code) {
        core::Support support
            = core::with_tree([&](core::NativeTree& tree) { return tree.native_support(core::Cap(code)); });
        caps.emplace(std::string(*core::cap_name(code)), std::string(core::support_mark(support)));
    }
    return caps;
}

Json test_entries_json(const std::vector<core::TestDescriptor>& tests)
{
    Json out = Json::array();
    for (const core::TestDescriptor& test : tests) {
        Json needed = Json::array();
        for (core::Cap cap : test.needs)
            needed.push_back(std::string(core::cap_name(uint8_t(cap)).value_or("")));
        out.push_back(Json { { "name", test.name }, { "kind", test.headless ? "headless" : "gui" },
            { "proves", test.proves }, { "requires", needed } });
    }
    return out;
}

namespace {

    bool pattern_matches(std::string_view pattern, std::string_view name)
    {
        size_t star = pattern.find('*');
        if (star == std::string_view::npos)
            return pattern == name;
        std::string_view prefix = pattern.substr(0, star);
        if (name.substr(0, prefix.size()) != prefix)
            return false;
        std::string_view rest = name.substr(prefix.size());
        std::string_view pieces = pattern.substr(star + 1);
        bool ends_with_star = !pattern.empty() && pattern.back() == '*';
        while (!pieces.empty()) {
            size_t next = pieces.find('*');
            std::string_view piece = pieces.substr(0, next);
            pieces = next == std::string_view::npos ? std::string_view() : pieces.substr(next + 1);
            if (piece.empty())
                continue;
            bool last = pieces.find_first_not_of('*') == std::string_view::npos;
            if (last && !ends_with_star)
                return rest.size() >= piece.size() && rest.substr(rest.size() - piece.size()) == piece;
            size_t at = rest.find(piece);
            if (at == std::string_view::npos)
                return false;
            rest = rest.substr(at + piece.size());
        }
        return true;
    }

}

bool matches_filter(const std::vector<std::string>& patterns, std::string_view name)
{
    if (patterns.empty())
        return true;
    for (const std::string& pattern : patterns)
        if (pattern_matches(pattern, name))
            return true;
    return false;
}

}
