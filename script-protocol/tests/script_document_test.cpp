// Script documents: the reader's shorthands, refusals and their order, and the writer's layout,
// read back by this reader and by PyYAML.

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <zub/script_protocol/script_document.hpp>
#include <zub/testing/support.hpp>

using namespace zub::script;

namespace {

Step decoded(const char* json)
{
    auto step = decode_step(json);
    EXPECT_TRUE(step.is_ok()) << json;
    return step.value();
}

std::string error_of(const std::string& text)
{
    auto read = parse_script_body(text);
    return read.is_ok() ? std::string("(read)") : read.error();
}

TEST(ScriptDocument, TheThreeStepExampleReadsAsTapPauseUndoWithPolicyStop)
{
    auto script = parse_script_body("flow:\n  - tap:\n      id: increment-button\n  - pause: 2\n  - undo:\n"
                                    "on_failure: stop\n");
    ASSERT_TRUE(script.is_ok()) << script.error();
    ASSERT_EQ(script.value().steps.size(), 3u);
    EXPECT_EQ(script.value().steps[0].step, decoded(R"({"op":"tap","id":"increment-button"})"));
    EXPECT_EQ(script.value().steps[1].step, decoded(R"({"op":"pause","secs":2})"));
    EXPECT_EQ(script.value().steps[2].step, decoded(R"({"op":"undo"})"));
    EXPECT_EQ(script.value().on_failure, FailurePolicy::Stop);
    EXPECT_TRUE(script.value().extra.empty());
}

TEST(ScriptDocument, ShorthandsAndEntryForms)
{
    struct Case {
        const char* name;
        const char* document;
        const char* step;
    };
    const Case cases[] = {
        { "pause number", "flow:\n- pause: 2\n", R"({"op":"pause","secs":2})" },
        { "pause float", "flow:\n- pause: 0.25\n", R"({"op":"pause","secs":0.25})" },
        { "minus zero passes", "flow:\n- pause: -0.0\n", R"({"op":"pause","secs":0})" },
        { "resize auto", "flow:\n- resize: auto\n", R"({"op":"resize","restore":true})" },
        { "screenshot name", "flow:\n- screenshot: home\n", R"({"op":"screenshot","name":"home"})" },
        { "op entry", "flow:\n- op: undo\n", R"({"op":"undo"})" },
        { "empty value", "flow:\n- undo:\n", R"({"op":"undo"})" },
        { "empty mapping", "flow:\n- undo: {}\n", R"({"op":"undo"})" },
        { "hexadecimal count", "flow:\n- activate: {id: a, index: 0x10}\n",
            R"({"op":"activate","id":"a","index":16})" },
        { "quoted number stays text", "flow:\n- input: {id: a, text: '12'}\n",
            R"({"op":"input","id":"a","text":"12"})" },
        { "byte-order marks",
            "\xEF\xBB\xBF\xEF\xBB\xBF"
            "flow:\n- undo:\n",
            R"({"op":"undo"})" },
        { "expect_exit last", "flow:\n- undo:\n- expect_exit: {within: 3}\n", nullptr },
    };
    for (const Case& c : cases) {
        auto steps = parse_script(c.document);
        ASSERT_TRUE(steps.is_ok()) << c.name << ": " << steps.error();
        if (c.step) {
            ASSERT_EQ(steps.value().size(), 1u) << c.name;
            EXPECT_EQ(steps.value()[0], decoded(c.step)) << c.name;
        }
    }
    auto resize = parse_script("flow:\n- resize: auto\n");
    EXPECT_TRUE(resize.value()[0].get_if<Step::Resize>()->restore);
    auto pause = parse_script("flow:\n- pause: 2\n");
    EXPECT_EQ(pause.value()[0].get_if<Step::Pause>()->secs, 2.0);
}

TEST(ScriptDocument, RefusalsCarryTheirTextsInTheReadersOrder)
{
    struct Case {
        const char* name;
        std::string document;
        std::string error;
    };
    const Case cases[] = {
        { "null document", "~\n", "script must be a mapping" },
        { "sequence document", "- undo\n", "script must be a mapping" },
        { "text document", "hello\n", "script must be a mapping" },
        { "no flow", "on_failure: stop\n", "script has no `flow:` sequence" },
        { "flow a mapping", "flow: {undo: }\n", "script has no `flow:` sequence" },
        { "flow a text", "flow: undo\n", "script has no `flow:` sequence" },
        { "policy null", "flow: []\non_failure:\n", "on_failure must be stop or continue" },
        { "policy capitals", "flow: []\non_failure: Stop\n", "on_failure must be stop or continue" },
        { "policy before flow", "on_failure: 3\n", "on_failure must be stop or continue" },
        { "policy map value", "flow: []\non_failure: {stop: 1}\n", "on_failure must be stop or continue" },
        { "bare verb text", "flow:\n- tap: {id: a}\n- undo\n",
            "flow step 2: entries must be single-key mappings" },
        { "two keys", "flow:\n- {undo: , redo: }\n", "flow step 1: entries must be single-key mappings" },
        { "pause negative", "flow:\n- pause: -1\n",
            "flow step 1: pause: duration must be finite, non-negative and representable" },
        { "pause 2^64", "flow:\n- pause: 18446744073709551616.0\n",
            "flow step 1: pause: duration must be finite, non-negative and representable" },
        { "expect_exit negative", "flow:\n- expect_exit: {within: -2}\n",
            "flow step 1: expect_exit: duration must be finite, non-negative and representable" },
        { "pause quoted", "flow:\n- pause: \"2\"\n", "flow step 1: step pause: unsupported params \"2\"" },
        { "resize full", "flow:\n- resize: full\n", "flow step 1: step resize: unsupported params \"full\"" },
        { "boolean params", "flow:\n- undo: true\n", "flow step 1: step undo: unsupported params true" },
        { "sequence params", "flow:\n- tap: [1, 2]\n", "flow step 1: step tap: unsupported params [1,2]" },
        { "op in params", "flow:\n- undo:\n- tap: {op: undo}\n",
            "flow step 2: step tap: params cannot override `op`" },
        { "skip_on number", "flow:\n- undo: {skip_on: [gtk, 3]}\n",
            "flow step 1: skip_on must be a sequence of strings" },
        { "skip_on null", "flow:\n- undo: {skip_on: }\n",
            "flow step 1: skip_on must be a sequence of strings" },
        { "only_on text", "flow:\n- undo: {only_on: gtk}\n",
            "flow step 1: only_on must be a sequence of strings" },
        { "animation text", "flow:\n- undo: {animation: \"true\"}\n",
            "flow step 1: animation must be a boolean" },
        { "nan in an unread member", "flow: []\nnotes: {x: .nan}\n", "script contains a non-finite number" },
        { "inf in a step", "flow:\n- pause: .inf\n", "script contains a non-finite number" },
        { "inf as a key", "flow: []\nnotes: {-.Inf: 1}\n", "script contains a non-finite number" },
        { "nan in a tagged value", "flow: []\nnotes: !mine .NaN\n", "script contains a non-finite number" },
        { "non-finite wins over a bad key", "flow: []\n? [1]\n: .inf\n",
            "script contains a non-finite number" },
        { "expect_exit first", "flow:\n- expect_exit:\n- undo:\n", "expect_exit must be the last step" },
        { "two expect_exit", "flow:\n- expect_exit:\n- expect_exit:\n", "expect_exit must be the last step" },
        { "later decode fault wins", "flow:\n- expect_exit:\n- tap: {}\n",
            "flow step 2: missing field `id`" },
        { "unknown verb", "flow:\n- fly: {}\n", "flow step 1: unknown variant `fly`" },
    };
    for (const Case& c : cases) {
        std::string error = error_of(c.document);
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.name << ": " << error;
    }
    EXPECT_NE(error_of(""), "(read)") << "an empty text holds no document";
    EXPECT_NE(error_of("flow: []\n---\nflow: []\n"), "(read)") << "a second document";
    EXPECT_NE(error_of("flow: [\n"), "(read)") << "a syntax error";
    EXPECT_NE(error_of(",-"), "(read)") << "a text on which yaml-cpp's reader of all documents never ends";
    EXPECT_NE(error_of("flow: []\n? [a]\n: 1\n"), "(read)") << "a sequence as a key";
    EXPECT_NE(error_of("flow: []\nflow: []\n"), "(read)") << "a key given twice";
    EXPECT_EQ(error_of("flow: []\non_\xEA"
                       "ailure: stop\n"),
        "script is not UTF-8 text");
}

TEST(ScriptDocument, ExtrasAreKeptAndWrittenBack)
{
    auto script = parse_script_body("flow:\n- tap: {id: a, skip_on: [gtk], animation: false, note: null}\n"
                                    "- nav_back: {native: false}\n- undo: {skip_on: []}\n"
                                    "title: demo\non_failure: {stop: }\nflags: !mine 3\n");
    ASSERT_TRUE(script.is_ok()) << script.error();
    const Script& s = script.value();
    EXPECT_EQ(s.on_failure, FailurePolicy::Stop);
    EXPECT_EQ(s.steps[0].extra, Json::parse(R"({"animation":false,"note":null,"skip_on":["gtk"]})"));
    EXPECT_TRUE(s.steps[1].extra.empty()) << "nav_back's native is the step's own";
    EXPECT_EQ(s.extra, Json::parse(R"({"flags":{"!mine":3},"title":"demo"})"));

    std::string text = s.to_yaml();
    EXPECT_LT(text.find("flow:"), text.find("on_failure: stop")) << text;
    auto again = parse_script_body(text);
    ASSERT_TRUE(again.is_ok()) << again.error() << "\n" << text;
    EXPECT_EQ(again.value().steps[0].step, s.steps[0].step);
    EXPECT_EQ(again.value().steps[0].extra, s.steps[0].extra) << "null members the document carried stay";
    EXPECT_EQ(again.value().extra, s.extra);
    EXPECT_EQ(again.value().on_failure, FailurePolicy::Stop);
}

TEST(ScriptDocument, TheWriterPutsEntriesAtTheMarginAndMembersOnLinesOfTheirOwn)
{
    EXPECT_EQ(write_script({}), "flow: []\n");
    std::string text = write_script({ decoded(R"({"op":"tap","id":"ok"})"), decoded(R"({"op":"undo"})") });
    EXPECT_EQ(text, "flow:\n- tap:\n    id: ok\n    if_present: false\n    modifiers: []\n- undo: ~\n");
    Script stopping;
    stopping.on_failure = FailurePolicy::Stop;
    EXPECT_EQ(stopping.to_yaml(), "flow: []\non_failure: stop\n");
}

// Steps as the recorder makes them, with texts that a YAML reader could take for something else.
std::vector<Step> awkward_steps()
{
    return {
        decoded(R"({"op":"tap","id":"ok_button"})"),
        decoded(R"({"op":"input","id":"name","text":"true"})"),
        decoded(R"({"op":"input","id":"name","text":"12"})"),
        decoded(R"({"op":"input","id":"pin","text":"<redacted>"})"),
        decoded(R"({"op":"input","id":"note","text":"a: b # c\nline \"two\" \\ é\t"})"),
        decoded(R"({"op":"input","id":"blank","text":""})"),
        decoded(R"({"op":"input","id":"yes","text":"null"})"),
        decoded(R"({"op":"set_value","id":"volume","value":0.1})"),
        decoded(R"({"op":"set_value","id":"volume","value":1e300})"),
        decoded(R"({"op":"toggle","id":"wifi","value":false})"),
        decoded(R"({"op":"select","id":"list","index":-3})"),
        decoded(R"({"op":"activate","id":"list","index":18446744073709551615})"),
        decoded(R"({"op":"navigate","route":""})"),
        decoded(R"({"op":"navigate","route":"settings/display"})"),
        decoded(R"({"op":"tap","id":"x","at":[1.5,2],"modifiers":["shift"]})"),
        decoded(R"({"op":"pause","secs":2})"),
        decoded(R"({"op":"nav_back","native":true})"),
    };
}

TEST(ScriptDocument, WrittenStepsReadBackTheSame)
{
    std::vector<Step> steps = awkward_steps();
    std::string text = write_script(steps);
    auto again = parse_script(text);
    ASSERT_TRUE(again.is_ok()) << again.error() << "\n" << text;
    EXPECT_EQ(again.value(), steps) << text;
}

TEST(ScriptDocument, PyYamlReadsWhatTheWriterWrites)
{
    std::vector<Step> steps = awkward_steps();
    zub::testing::TempDir dir;
    std::string path = dir.file("script.yaml");
    {
        std::ofstream out(path, std::ios::binary);
        out << write_script(steps);
    }
    auto result
        = zub::testing::run_command("python3 -c 'import json, sys, yaml; "
                                    "print(json.dumps(yaml.safe_load(open(sys.argv[1], encoding=\"utf-8\")), "
                                    "sort_keys=True))' "
            + path);
    ASSERT_EQ(result.status, 0) << result.output;
    Json read = Json::parse(result.output);
    ASSERT_EQ(read["flow"].size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        auto member = read["flow"][i].begin();
        const std::string verb = member.key();
        const Json params = member.value();
        EXPECT_EQ(verb, steps[i].verb_name()) << i;
        Json object = params.is_null() ? Json::object() : params;
        object["op"] = verb;
        auto step = decode_step_from_value(object, StepDialect::Script);
        ASSERT_TRUE(step.is_ok()) << i << ": " << step.error() << " in " << object.dump();
        EXPECT_EQ(step.value(), steps[i]) << i << ": " << object.dump();
    }
}

TEST(ScriptDocument, HostileYamlIsRefusedWithBoundedWork)
{
    // Nine levels of tenfold aliases: a billion values if expanded.
    std::string bomb = "flow: []\na: &a [x, x, x, x, x, x, x, x, x, x]\n";
    char previous = 'a';
    for (char name = 'b'; name <= 'j'; ++name) {
        bomb += std::string(1, name) + ": &" + name + " [";
        for (int i = 0; i < 10; ++i)
            bomb += std::string(i ? ", *" : "*") + previous;
        bomb += "]\n";
        previous = name;
    }
    EXPECT_EQ(error_of(bomb), "script aliases expand far beyond the document's size");

    std::string deep = "flow: []\nx: " + std::string(5000, '[') + std::string(5000, ']') + "\n";
    EXPECT_NE(error_of(deep), "(read)");
    std::string nested = "flow: []\nx: " + std::string(300, '[') + std::string(300, ']') + "\n";
    EXPECT_EQ(error_of(nested).substr(0, 24), "script nests deeper than");

    std::string huge = "flow:\n- input: {id: a, text: \"" + std::string(4 << 20, 'z') + "\"}\n";
    auto read = parse_script(huge);
    ASSERT_TRUE(read.is_ok()) << "a long text is only long";
    EXPECT_EQ(read.value()[0].get_if<Step::Input>()->text->size(), size_t(4 << 20));
}

// Texts with characters a YAML writer must escape: controls (NUL among them), DEL, the C1 range,
// the byte-order mark, the line and paragraph separators and the two non-characters.
struct SpecialText {
    const char* name;
    std::string text;
};
std::vector<SpecialText> special_texts()
{
    using namespace std::string_literals;
    return {
        { "NUL in mid-text", "a\0b"s },
        { "NUL alone", "\0"s },
        { "byte-order mark in mid-text", "x\xEF\xBB\xBFy" },
        { "byte-order mark first", "\xEF\xBB\xBFstart" },
        { "NUL and byte-order mark", "\0\xEF\xBB\xBF\0"s },
        { "C0 controls", "\x01\x07\x1b\x1f|\t\n\r" },
        { "DEL", "a\x7F" },
        { "C1 controls and no-break space", "\xC2\x80\xC2\x85\xC2\x9F\xC2\xA0" },
        { "line and paragraph separators", "one\xE2\x80\xA8two\xE2\x80\xA9three" },
        { "non-characters", "\xEF\xBF\xBE\xEF\xBF\xBF" },
        { "non-characters of the Arabic block and plane 1", "\xEF\xB7\x90\xEF\xB7\xAF\xF0\x9F\xBF\xBE" },
        { "a private-use character before hexadecimal digits",
            "\xF4\x8F\xBF\xBD"
            "00FFFE\xF4\x8F\xBF\xBDS" },
        { "replacement character and astral plane", "\xEF\xBF\xBD\xF0\x9F\x98\x80" },
    };
}

Step input_step(const std::string& text)
{
    Step step = decoded(R"({"op":"input","id":"note","text":""})");
    step.get_if<Step::Input>()->text = text;
    return step;
}

TEST(ScriptDocument, SpecialCharactersAreEscapedAndComeBackByteForByte)
{
    for (const SpecialText& c : special_texts()) {
        SCOPED_TRACE(c.name);
        std::string text = write_script({ input_step(c.text) });
        EXPECT_EQ(text.find('\0'), std::string::npos) << "a NUL is written as an escape";
        auto again = parse_script(text);
        ASSERT_TRUE(again.is_ok()) << again.error() << "\n" << text;
        ASSERT_EQ(again.value().size(), 1u);
        EXPECT_EQ(*again.value()[0].get_if<Step::Input>()->text, c.text) << text;
    }
}

TEST(ScriptDocument, PyYamlReadsSpecialCharactersByteForByte)
{
    std::vector<SpecialText> cases = special_texts();
    std::vector<Step> steps;
    for (const SpecialText& c : cases)
        steps.push_back(input_step(c.text));
    zub::testing::TempDir dir;
    std::string path = dir.file("special.yaml");
    {
        std::ofstream out(path, std::ios::binary);
        out << write_script(steps);
    }
    // Each text as the hex of its UTF-8 bytes, so that nothing on the way can change it.
    auto result = zub::testing::run_command(
        "python3 -c 'import sys, yaml; "
        "[print(list(e.values())[0][\"text\"].encode(\"utf-8\", \"surrogatepass\").hex()) "
        "for e in yaml.safe_load(open(sys.argv[1], encoding=\"utf-8\"))[\"flow\"]]' "
        + path + " 2>&1");
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream lines(result.output);
    for (const SpecialText& c : cases) {
        std::string hex;
        ASSERT_TRUE(std::getline(lines, hex)) << c.name;
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
        EXPECT_EQ(bytes, c.text) << c.name;
    }
}

// What the reader takes in: raw controls and marks in mid-text, and the escapes of YAML's double-quoted
// scalars, read to the characters they name; whatever reads writes back to a text that reads the same.
TEST(ScriptDocument, RawAndEscapedSpecialCharactersReadAndWriteBackTheSame)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string document;
        std::optional<std::string> text; // none: refused
    };
    const Case cases[] = {
        { "escaped NUL", "flow:\n- input: {id: a, text: \"x\\0y\"}\n", "x\0y"s },
        { "escaped byte-order mark", "flow:\n- input: {id: a, text: \"x\\uFEFFy\"}\n", "x\xEF\xBB\xBFy" },
        { "raw byte-order mark in a quoted text", "flow:\n- input: {id: a, text: \"x\xEF\xBB\xBFy\"}\n",
            "x\xEF\xBB\xBFy" },
        { "raw byte-order mark in a plain text", "flow:\n- input:\n    id: a\n    text: x\xEF\xBB\xBFy\n",
            "x\xEF\xBB\xBFy" },
        { "next line and no-break space escapes", "flow:\n- input: {id: a, text: \"\\N\\_\"}\n",
            "\xC2\x85\xC2\xA0" },
        { "separator escapes", "flow:\n- input: {id: a, text: \"\\L\\P\"}\n", "\xE2\x80\xA8\xE2\x80\xA9" },
        { "escapes beside UTF-8", "flow:\n- input: {id: a, text: \"\xC3\xA0\\N\xE2\x80\xA6\\_\"}\n",
            "\xC3\xA0\xC2\x85\xE2\x80\xA6\xC2\xA0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = parse_script_body(c.document);
        if (!c.text) {
            EXPECT_FALSE(read.is_ok());
            continue;
        }
        ASSERT_TRUE(read.is_ok()) << read.error();
        ASSERT_EQ(read.value().steps.size(), 1u);
        EXPECT_EQ(*read.value().steps[0].step.get_if<Step::Input>()->text, *c.text);
        std::string written = read.value().to_yaml();
        auto again = parse_script_body(written);
        ASSERT_TRUE(again.is_ok()) << again.error() << "\n" << written;
        EXPECT_EQ(again.value().steps[0].step, read.value().steps[0].step) << written;
    }

    // Keys are written through the same escapes.
    auto keyed = parse_script_body("flow: []\n\"k\\0\\uFFFE\\L\\x7F\": v\n");
    ASSERT_TRUE(keyed.is_ok()) << keyed.error();
    std::string written = keyed.value().to_yaml();
    auto again = parse_script_body(written);
    ASSERT_TRUE(again.is_ok()) << again.error() << "\n" << written;
    EXPECT_EQ(again.value().extra, keyed.value().extra) << written;
    EXPECT_TRUE(again.value().extra.contains(std::string("k\0\xEF\xBF\xBE\xE2\x80\xA8\x7F", 9)));
}

}
