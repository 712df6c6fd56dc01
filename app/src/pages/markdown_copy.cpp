#include <vitrello/pages/markdown_copy.hpp>

#include <functional>
#include <memory>

#include <vitrello/messages.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/process/clipboard.hpp>

namespace vitrello::pages::text {

namespace {
    // The framework's copy symbol.
    constexpr uint8_t COPY_SYMBOL = 37;

    const zub::core::ElementDeclarationRegistration copy_ids { { "text_md_copy", "zub-vitrello", "0.6.1", "",
        0, false } };
}

void copy_markdown(zub::reactive::Signal<std::string> text, zub::reactive::Signal<bool> copied)
{
    std::string now = text.get();
    bool done = zub::process::clipboard::copy_text(now);
    copied.set(done);
}

zub::pieces::BoxedPiece MarkdownCopyButton::operator()(zub::reactive::Signal<std::string> text) const
{
    zub::pieces::Button button(msg::text_md_copy());
    std::move(button).symbol(zub::spec::ButtonIcon(COPY_SYMBOL));
    std::move(button).action([copied = m_copied, text] { copy_markdown(text, copied); });
    return zub::pieces::Decorated(zub::pieces::boxed(std::move(button)))
        .hook(zub::pieces::element_id_hook(zub::pieces::ElementKey::fixed("text_md_copy")))
        .into_piece();
}

zub::pieces::BoxedPiece copy_code_accessory(
    const MarkdownCopyButton& button, const zub::pieces::CodeBlockHandle& code)
{
    auto text
        = zub::reactive::Signal<std::string>::create(zub::reactive::untrack([&] { return code.code(); }));
    zub::pieces::bind_seeded<std::string>(
        text.get_untracked(), [code] { return code.code(); },
        [text](const std::string& now) { text.set(now); });
    return button(text);
}

}
