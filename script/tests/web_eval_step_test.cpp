// web_eval against a test node kind whose evaluation operation the tests answer by hand, as a web
// view's engine would, at once or later.

#include <memory>
#include <string>
#include <vector>

#include <zub/core/tree/piece_ops.hpp>

#include "ui_thread_fixture.hpp"

namespace zub::script::test {
namespace {

    using zub::core::PieceOutcome;
    using zub::core::PieceReply;
    using zub::core::with_tree;

    // The scripts each web view was asked to run, and the completions still to be answered.
    struct Engine {
        std::vector<std::string> scripts;
        std::vector<PieceReply> waiting;
        // When set, every evaluation is answered with it inside the call.
        std::optional<PieceOutcome> at_once;
    };

    class WebEvalTest : public UiThreadTest {
    protected:
        void SetUp() override
        {
            UiThreadTest::SetUp();
            auto engine = this->engine;
            zub::core::register_piece_op("zub.test_webview", std::string(zub::core::WEB_EVAL_OP),
                std::make_shared<const std::function<void(NodeId, const std::string&, PieceReply)>>(
                    [engine](NodeId, const std::string& script, PieceReply reply) {
                        engine->scripts.push_back(script);
                        if (engine->at_once)
                            reply(*engine->at_once);
                        else
                            engine->waiting.push_back(std::move(reply));
                    }));
        }
        NodeId view(const std::string& id)
        {
            return with_tree([&](NativeTree& tree) {
                zub::core::NewNode spec;
                spec.kind = "zub.test_webview";
                spec.create_native = true;
                NodeId node = tree.create_node(std::move(spec));
                tree.append_child(tree.root(), node);
                tree.set_element_id(node, id);
                return node;
            });
        }
        std::shared_ptr<Engine> engine = std::make_shared<Engine>();
    };

    std::string eval(const std::string& id, const std::string& script, const std::string& checks = "")
    {
        Json step = Json::parse(R"({"op":"web_eval"})");
        step["id"] = id;
        step["script"] = script;
        if (!checks.empty())
            step.update(Json::parse(checks));
        return step.dump();
    }

    TEST_F(WebEvalTest, TheAnswerIsReadByTheNextAttempt)
    {
        view("page");
        struct Case {
            const char* name;
            PieceOutcome outcome;
            std::string checks;
            bool ok;
            std::string error;
            bool retryable;
        } cases[] = {
            { "a JSON string compared by its content", PieceOutcome(R"("say \"hi\"")"),
                R"({"text":"say \"hi\""})", true, "", false },
            { "a number passes contains 4", PieceOutcome("42"), R"({"contains":"4"})", true, "", false },
            { "contains before text", PieceOutcome("42"), R"({"contains":"5","text":"41"})", false,
                "web_eval \"page\": result \"42\" does not contain \"5\"", true },
            { "text differs", PieceOutcome("42"), R"({"text":"41"})", false,
                "web_eval \"page\": result \"42\", expected \"41\"", true },
            { "invalid JSON as it came", PieceOutcome("{oops"), R"({"text":"{oops"})", true, "", false },
            { "no checks", PieceOutcome("null"), "", true, "", false },
            { "the engine's error", PieceOutcome::failure("ReferenceError: x is not defined"), "", false,
                "web_eval \"page\": ReferenceError: x is not defined", true },
        };
        int n = 0;
        for (const Case& c : cases) {
            std::string script = "script " + std::to_string(n++);
            engine->at_once = c.outcome;
            std::string step = eval("page", script, c.checks);
            Reply first = run(step);
            EXPECT_FALSE(first.ok) << c.name;
            EXPECT_EQ(first.error, "web_eval \"page\": awaiting the engine") << c.name;
            EXPECT_TRUE(first.retryable) << c.name;
            Reply second = run(step);
            EXPECT_EQ(second.ok, c.ok) << c.name << ": " << second.error.value_or("");
            EXPECT_EQ(second.error.value_or(""), c.error) << c.name;
            EXPECT_EQ(second.retryable, c.retryable) << c.name;
            EXPECT_FALSE(second.data) << c.name;
            EXPECT_EQ(engine->scripts.back(), script);
        }
        EXPECT_EQ(engine->scripts.size(), std::size(cases)) << "one evaluation per step";
        // The answer was taken: the same step starts over.
        EXPECT_EQ(run(eval("page", "script 0")).error, "web_eval \"page\": awaiting the engine");
        EXPECT_EQ(engine->scripts.size(), std::size(cases) + 1);
    }

    TEST_F(WebEvalTest, WhatIsNotAWebView)
    {
        with_tree([&](NativeTree& tree) {
            zub::core::NewNode spec;
            spec.kind = "zub.label";
            spec.create_native = true;
            NodeId node = tree.create_node(std::move(spec));
            tree.append_child(tree.root(), node);
            tree.set_element_id(node, "caption");
        });
        Reply label = run(eval("caption", "1"));
        EXPECT_EQ(label.error,
            "web_eval \"caption\": not a web view (or no webview piece registered an evaluator)");
        EXPECT_FALSE(label.retryable);
        Reply missing = run(eval("nowhere", "1"));
        EXPECT_EQ(missing.error, "no element \"nowhere\"");
        EXPECT_TRUE(missing.retryable);
        EXPECT_TRUE(engine->scripts.empty());
    }

    TEST_F(WebEvalTest, APendingEvaluationIsSentAgainAfter26Polls)
    {
        view("slow");
        std::string step = eval("slow", "document.title");
        for (int attempt = 1; attempt <= 27; ++attempt) {
            Reply reply = run(step);
            ASSERT_EQ(reply.error, "web_eval \"slow\": awaiting the engine") << attempt;
            ASSERT_TRUE(reply.retryable);
            ASSERT_EQ(engine->scripts.size(), 1u) << "attempt " << attempt << " sends nothing new";
        }
        // The 26th pending poll gave the evaluation up; a late answer is ignored.
        engine->waiting.front()(PieceOutcome("\"late\""));
        EXPECT_EQ(run(step).error, "web_eval \"slow\": awaiting the engine");
        EXPECT_EQ(engine->scripts.size(), 2u) << "the 28th attempt starts a new evaluation";
        engine->waiting.back()(PieceOutcome("\"fresh\""));
        Reply read = run(eval("slow", "document.title", R"({"text":"fresh"})"));
        EXPECT_TRUE(read.ok) << read.error.value_or("");
    }

    TEST_F(WebEvalTest, OneEvaluationPerViewAndScript)
    {
        view("left");
        view("right");
        run(eval("left", "x"));
        run(eval("right", "x"));
        run(eval("left", "y"));
        EXPECT_EQ(engine->scripts, (std::vector<std::string> { "x", "x", "y" }));
        ASSERT_EQ(engine->waiting.size(), 3u);
        engine->waiting[1](PieceOutcome("1"));
        engine->waiting[0](PieceOutcome("2"));
        EXPECT_EQ(run(eval("right", "x", R"({"text":"1"})")).ok, true);
        EXPECT_EQ(run(eval("left", "x", R"({"text":"2"})")).ok, true);
        EXPECT_EQ(run(eval("left", "y")).error, "web_eval \"left\": awaiting the engine");
    }

}
}
