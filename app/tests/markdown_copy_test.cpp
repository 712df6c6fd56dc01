#include "app_fixture.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <vitrello/pages/markdown_copy.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/markdown.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/testing/support.hpp>

namespace vitrello::test {
namespace {

    using zub::core::NodeId;
    using zub::reactive::Signal;
    using zub::testing::ScopedEnv;
    using zub::testing::TempDir;

    // Clipboard tools that keep what they are given: a folder put alone on PATH with an "xclip"
    // that appends its input to a file and exits with the chosen status, and a "wl-copy" that
    // always fails, so a failed copy has no tool left to succeed.
    class FakeClipboard {
    public:
        explicit FakeClipboard(int xclip_status)
            : m_path("PATH", m_dir.path().string())
            , m_wayland("WAYLAND_DISPLAY", std::nullopt)
        {
            write_tool("xclip",
                "/bin/cat >> '" + m_dir.file("copied") + "'\necho >> '" + m_dir.file("calls") + "'\nexit "
                    + std::to_string(xclip_status) + "\n");
            write_tool("wl-copy", "exit 1\n");
        }
        std::string copied() const { return read(m_dir.file("copied")); }
        size_t calls() const
        {
            std::string lines = read(m_dir.file("calls"));
            return size_t(std::count(lines.begin(), lines.end(), '\n'));
        }

    private:
        void write_tool(const std::string& name, const std::string& body)
        {
            std::ofstream(m_dir.file(name)) << "#!/bin/sh\n" << body;
            ::chmod(m_dir.file(name).c_str(), 0755);
        }
        static std::string read(const std::string& path)
        {
            std::ifstream in(path);
            std::stringstream out;
            out << in.rdbuf();
            return out.str();
        }
        TempDir m_dir;
        ScopedEnv m_path;
        ScopedEnv m_wayland;
    };

    class MarkdownCopy : public AppTest {
    protected:
        zub::core::HeadlessToolkit& toolkit() { return zub::core::headless_toolkit(*tree); }
        NodeId build(zub::pieces::BoxedPiece piece)
        {
            return zub::pieces::build_piece(std::move(piece), tree->root());
        }
        void press(NodeId button)
        {
            zub::core::post_event(button.key(), zub::core::NativeEvent::tap());
            zub::reactive::drain_effects();
        }
        const zub::spec::ButtonProps& props_of(NodeId button) { return created.at(button.key()); }

        Signal<bool> copied = Signal<bool>::create(false);
        std::map<uint64_t, zub::spec::ButtonProps> created;
        std::vector<NodeId> order; // the buttons in the order they were made
        std::vector<std::string> titles;

        void SetUp() override
        {
            AppTest::SetUp();
            toolkit().on_create_props
                = [this](zub::core::HeadlessWidget& widget, const zub::core::PropsValue& props) {
                      if (const auto* button = props.get<zub::spec::ButtonProps>()) {
                          created[widget.node_key] = *button;
                          order.push_back(NodeId::from_key(widget.node_key));
                      }
                  };
            toolkit().on_update = [this](zub::core::HeadlessWidget&, const zub::core::PropsValue& props) {
                if (const auto* update = props.get<zub::spec::ButtonUpdate>())
                    titles.push_back(update->title);
            };
        }
    };

    TEST_F(MarkdownCopy, PressingCopiesTheCurrentTextAndRecordsTheOutcome)
    {
        struct Case {
            const char* name;
            int tool_status;
            std::string text;
            bool copied;
        };
        const Case cases[] = {
            { "copied", 0, "# Title\n\n```\ncode\n```", true },
            { "an empty text is copied as empty", 0, "", true },
            { "no tool takes it", 1, "lost", false },
        };
        for (const Case& c : cases) {
            FakeClipboard clipboard(c.tool_status);
            copied.set(!c.copied);
            Signal<std::string> text = Signal<std::string>::create("stale");
            NodeId button = build(pages::text::MarkdownCopyButton(copied)(text));
            text.set(c.text); // the press reads the value of that moment
            press(button);
            EXPECT_EQ(copied.get_untracked(), c.copied) << c.name;
            EXPECT_EQ(clipboard.copied(), c.text) << c.name << ": the text reached the tool unchanged";
            EXPECT_EQ(clipboard.calls(), 1u) << c.name;
        }
    }

    TEST_F(MarkdownCopy, EveryPressCopiesAgainAndEveryBuildMakesAnIndependentButton)
    {
        FakeClipboard clipboard(0);
        pages::text::MarkdownCopyButton make(copied);
        Signal<std::string> first = Signal<std::string>::create("one");
        Signal<std::string> second = Signal<std::string>::create("two");
        NodeId a = build(make(first));
        NodeId b = build(make(second));
        EXPECT_NE(a, b);
        EXPECT_EQ(tree->element_id(a), "text_md_copy");
        EXPECT_EQ(tree->element_id(b), "text_md_copy");
        // Automation finds the id among the application's declared ids, as a plain (unkeyed) one.
        const auto& declared = zub::core::element_declarations();
        auto found = std::find_if(declared.begin(), declared.end(),
            [](const zub::core::ElementDeclaration& d) { return d.id == "text_md_copy"; });
        ASSERT_NE(found, declared.end());
        EXPECT_FALSE(found->keyed);
        press(a);
        press(a);
        press(b);
        EXPECT_EQ(clipboard.copied(), "oneonetwo");
        EXPECT_EQ(clipboard.calls(), 3u);
        EXPECT_TRUE(copied.get_untracked());
    }

    TEST_F(MarkdownCopy, TheTitleIsTheCopyMessageInTheCurrentLocaleWithTheCopySymbol)
    {
        Signal<std::string> text = Signal<std::string>::create("x");
        NodeId button = build(pages::text::MarkdownCopyButton(copied)(text));
        EXPECT_EQ(props_of(button).title, "Copy");
        ASSERT_TRUE(props_of(button).icon.has_value());
        EXPECT_EQ(*props_of(button).icon, zub::spec::ButtonIcon(uint8_t(37)));
        zub::localization::set_locale("fr");
        zub::reactive::drain_effects();
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles.back(), "Copier");
    }

    // In a markdown view each code block's header holds a button that copies that block's code,
    // as the block is at the moment of the press.
    TEST_F(MarkdownCopy, TheCodeAccessoryCopiesItsOwnBlocksCode)
    {
        FakeClipboard clipboard(0);
        pages::text::MarkdownCopyButton make(copied);
        Signal<std::string> text = Signal<std::string>::create("```sh\nls\n```\n\n```\npwd\n```");
        build(zub::pieces::boxed(zub::pieces::Markdown(zub::pieces::TextSource::dynamic([text] {
            return text.get();
        })).code_accessory([make](const zub::pieces::CodeBlockHandle& code) {
            return pages::text::copy_code_accessory(make, code);
        })));
        std::vector<NodeId> buttons = order;
        ASSERT_EQ(buttons.size(), 2u);
        press(buttons[1]);
        EXPECT_EQ(clipboard.copied(), "pwd");
        text.set("```sh\nls -l\n```\n\n```\npwd\n```");
        zub::reactive::drain_effects();
        press(buttons[0]);
        EXPECT_EQ(clipboard.copied(), "pwdls -l");
    }

}
}
