#pragma once

// The content of the about page's two text subpages, acknowledgements and licenses: the text in a
// label padded by 16 on every edge, inside a container that scrolls vertically.

#include <cstdint>
#include <string>

#include <zub/pieces/piece.hpp>

namespace zub::piece_settings {

enum class AboutTextKind : uint8_t { Acknowledgements = 0, Licenses = 1 };

// The subpage content for one text. License texts are set in a monospaced face, so the column
// layout of license files survives.
zub::pieces::BoxedPiece about_text_page(std::string text, AboutTextKind kind);

// A reusable builder owning one text: each build makes a new piece from a copy of the text and
// keeps the text; the consuming build hands the owned text over instead.
class AboutTextPage {
public:
    AboutTextPage(std::string text, AboutTextKind kind)
        : m_text(std::move(text))
        , m_kind(kind)
    {
    }

    zub::pieces::BoxedPiece build() const& { return about_text_page(m_text, m_kind); }
    zub::pieces::BoxedPiece build() && { return about_text_page(std::move(m_text), m_kind); }

    const std::string& text() const { return m_text; }
    AboutTextKind kind() const { return m_kind; }

private:
    std::string m_text;
    AboutTextKind m_kind;
};

}
