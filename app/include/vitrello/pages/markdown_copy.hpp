#pragma once

#include <string>

#include <zub/pieces/markdown.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/signal.hpp>

namespace vitrello::pages::text {

// Copies the text's current value to the clipboard as plain text and records in `copied` whether
// the copy succeeded.
void copy_markdown(zub::reactive::Signal<std::string> text, zub::reactive::Signal<bool> copied);

// The markdown view's copy button: each call builds a new button ("text_md_copy", titled with the
// "text_md_copy" message in the current locale, with the copy symbol) whose press copies the
// value the given text signal holds at that moment, recording the outcome in the page's flag.
class MarkdownCopyButton {
public:
    explicit MarkdownCopyButton(zub::reactive::Signal<bool> copied)
        : m_copied(copied)
    {
    }
    zub::pieces::BoxedPiece operator()(zub::reactive::Signal<std::string> text) const;

private:
    zub::reactive::Signal<bool> m_copied;
};

// The header accessory of a markdown view's code blocks: a copy button over a text signal that
// follows the block's code, both owned by the block.
zub::pieces::BoxedPiece copy_code_accessory(
    const MarkdownCopyButton& button, const zub::pieces::CodeBlockHandle& code);

}
