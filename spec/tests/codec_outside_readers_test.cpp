// What the writers produce, read by independent readers (html5lib, cmark, unrtf: Debian packages
// that scripts/install-deps installs) over the random corpus of the round-trip test: the same
// text, list kinds and block structure must come back.
#include "codec_corpus.hpp"

#include <zub/testing/processes.hpp>
#include <zub/testing/support.hpp>

#include <fstream>
#include <gtest/gtest.h>
#include <random>

using namespace zub::spec;
using namespace zub::spec::corpus;
using zub::testing::run_tool;

namespace {

// Debian's interpreter, where python3-html5lib is installed (a python3 earlier on PATH may not
// have it).
const char* const PYTHON = "/usr/bin/python3";

// The scripts below read documents separated by NUL bytes and answer one text per document, in
// the same order and separated the same way: one interpreter for a whole corpus.
#define BATCH_MAIN                                                                                           \
    "\nsys.stdout.buffer.write(b'\\0'.join(one(d).encode('utf-8') for d in "                                 \
    "sys.stdin.buffer.read().split(b'\\0')))\n"

std::vector<std::string> batch(const char* script, const std::vector<std::string>& documents)
{
    std::string input;
    for (size_t i = 0; i < documents.size(); ++i) {
        if (i)
            input += '\0';
        input += documents[i];
    }
    auto result = run_tool({ PYTHON, "-c", script }, input);
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> out;
    size_t at = 0;
    while (result.status == 0) {
        size_t nul = result.output.find('\0', at);
        out.push_back(result.output.substr(at, nul == std::string::npos ? std::string::npos : nul - at));
        if (nul == std::string::npos)
            break;
        at = nul + 1;
    }
    EXPECT_EQ(out.size(), documents.size());
    out.resize(documents.size());
    return out;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        out.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
}

std::vector<std::pair<uint64_t, uint64_t>> paragraph_ranges(const StyledText& doc)
{
    std::vector<std::pair<uint64_t, uint64_t>> out;
    for (auto [s, e] : split_paragraphs(doc.text))
        out.emplace_back(s, e > s && doc.text[e - 1] == '\n' ? e - 1 : e);
    return out;
}

// Each paragraph and list item of the HTML as "p", "ul" or "ol" with the item's number, a tab and
// its text, as an HTML5 parser builds the tree.
const char* const HTML5_BLOCKS = R"(
import sys, html5lib
def one(page):
    tree = html5lib.parse(page.decode('utf-8'), namespaceHTMLElements=False)
    out = []
    walk(tree.find('body'), None, out)
    return '\n'.join(out) + '\n'
def walk(e, parent, out):
    if e.tag == 'p':
        out.append('p\t' + ''.join(e.itertext()))
    elif e.tag == 'li':
        kind = parent.tag if parent is not None and parent.tag in ('ul', 'ol') else 'bare'
        if kind == 'ol':
            kind += '#' + (e.get('value') or '?')
        out.append(kind + '\t' + ''.join(e.itertext()))
    else:
        for c in e:
            walk(c, e, out)
)" BATCH_MAIN;

TEST(CodecOutsideReaders, Html5libReadsTheSameTextAndListKinds)
{
    if (run_tool({ PYTHON, "-c", "import html5lib" }).status != 0)
        GTEST_SKIP() << "python3-html5lib is not installed (scripts/install-deps installs it)";
    Generator gen { std::mt19937(77), Codec::Html };
    std::vector<StyledText> docs;
    std::vector<std::string> pages;
    for (int round = 0; round < 200; ++round) {
        docs.push_back(gen.document());
        pages.push_back(write_html(docs.back(), BASE));
    }
    std::vector<std::string> parsed = batch(HTML5_BLOCKS, pages);
    for (size_t round = 0; round < docs.size(); ++round) {
        const StyledText& doc = docs[round];
        std::string expected;
        for (auto [s, e] : paragraph_ranges(doc)) {
            ParagraphAttributes p = paragraph_attributes_for(doc, s, e);
            expected += p.list == 0 ? "p" : p.list == 1 ? "ul" : "ol#" + std::to_string(p.ordinal);
            expected += "\t" + doc.text.substr(s, e - s) + "\n";
        }
        ASSERT_EQ(parsed[round], expected) << "round " << round << "\n" << pages[round];
    }
}

// The blocks of cmark's XML tree as "quote depth, list kind, heading level, text", one line each.
const char* const COMMONMARK_BLOCKS = R"(
import sys, re, xml.etree.ElementTree as ET
ns = '{http://commonmark.org/xml/1.0}'
def one(page):
    out = []
    walk(ET.fromstring(page), 0, 'none', out)
    return '\n'.join(out) + '\n'
def text(e):
    s = ''
    for c in e:
        tag = c.tag[len(ns):]
        if tag in ('text', 'html_inline'):
            s += c.text or ''
        elif tag == 'code':
            # CommonMark keeps backslashes inside code spans; the markdown reader here reads them
            # as escapes, as everywhere else.
            s += re.sub(r'\\([!-/:-@\[-`{-~])', r'\1', c.text or '')
        elif tag == 'softbreak':
            s += ' '
        else:
            s += text(c)
    return s
def walk(e, quotes, kind, out):
    tag = e.tag[len(ns):]
    if tag == 'paragraph':
        out.append('%d\t%s\t0\t%s' % (quotes, kind, text(e)))
    elif tag == 'heading':
        out.append('%d\t%s\t%s\t%s' % (quotes, kind, e.get('level'), text(e)))
    else:
        if tag == 'block_quote':
            quotes += 1
        if tag == 'list':
            kind = e.get('type')
        for c in e:
            walk(c, quotes, kind, out)
)" BATCH_MAIN;

// Emphasis markers and spaces taken out: CommonMark leaves an emphasis marker literal where its
// flanking rules refuse it (next to a space or punctuation), and trims one space at each end of a
// code span, so the text is compared without them.
std::string without_markers(std::string text)
{
    std::erase_if(text, [](char c) { return c == '*' || c == '~' || c == '`' || c == '_' || c == ' '; });
    return text;
}

TEST(CodecOutsideReaders, CommonMarkReadsTheSameBlocks)
{
    if (run_tool({ "cmark", "--version" }).status != 0)
        GTEST_SKIP() << "cmark is not installed (scripts/install-deps installs it)";
    Generator gen { std::mt19937(78), Codec::Markdown };
    std::vector<StyledText> docs;
    std::vector<std::string> inputs, trees;
    for (int round = 0; round < 200; ++round) {
        StyledText doc = gen.document();
        // Every paragraph is one line here, while CommonMark joins adjacent lines into one
        // paragraph (or a lazy continuation of a quote or item): the lines go to cmark with a
        // blank line between them. Items nest by two spaces a level here; CommonMark nests an item
        // only inside the item just above it, in the same quotes, whose content starts that far in
        // (two spaces for "- ", three or more for "1. "), and reads four spaces elsewhere as code:
        // the corpus nests items only under bullet items of the same quotes.
        std::vector<uint32_t> kinds; // the list kind of the last item at each level
        uint64_t previous_end = 0;
        double previous_indent = -1;
        for (ParagraphRun& run : doc.paragraph_runs) {
            auto& p = run.attributes;
            if (run.start != previous_end || p.indent != previous_indent || p.list == 0)
                kinds.clear();
            if (p.list != 0) {
                size_t level = 0;
                while (level < p.indent_level && level < kinds.size() && kinds[level] == 1)
                    ++level;
                p.indent_level = static_cast<uint8_t>(level);
                kinds.resize(level + 1);
                kinds[level] = p.list == 1 ? 1 : 2;
            } else {
                p.indent_level = 0;
            }
            previous_end = run.end;
            previous_indent = p.indent;
        }
        std::string markdown = write_markdown(doc, BASE);
        std::string spaced;
        for (const std::string& line : lines(markdown))
            spaced += line + "\n\n";
        auto xml = run_tool({ "cmark", "-t", "xml" }, spaced);
        ASSERT_EQ(xml.status, 0) << spaced;
        docs.push_back(std::move(doc));
        inputs.push_back(std::move(spaced));
        trees.push_back(std::move(xml.output));
    }
    std::vector<std::string> parsed = batch(COMMONMARK_BLOCKS, trees);
    for (size_t round = 0; round < docs.size(); ++round) {
        const StyledText& doc = docs[round];
        std::vector<std::string> got = lines(parsed[round]);
        std::vector<std::string> expected;
        for (auto [s, e] : paragraph_ranges(doc)) {
            if (s == e)
                continue; // an empty line is no block
            ParagraphAttributes p = paragraph_attributes_for(doc, s, e);
            long quotes = std::lround(p.indent / INDENT_STEP);
            expected.push_back(std::to_string(quotes) + "\t"
                + (p.list == 0        ? "none"
                        : p.list == 1 ? "bullet"
                                      : "ordered")
                + "\t0\t" + without_markers(doc.text.substr(s, e - s)));
        }
        for (std::string& line : got) {
            size_t tab = line.rfind('\t');
            if (tab != std::string::npos)
                line = line.substr(0, tab + 1) + without_markers(line.substr(tab + 1));
        }
        ASSERT_EQ(got, expected) << "round " << round << "\n" << inputs[round] << parsed[round];
    }
}

// The text of unrtf's HTML output, one line per line break. unrtf's plain-text output shows every
// character beyond ASCII as "?", so its HTML is read instead; it writes an astral character as two
// numeric references, one per UTF-16 unit, which are joined here.
const char* const UNRTF_TEXT = R"(
import sys, re, html
def one(raw):
    page = raw.decode('utf-8', 'replace')
    body = page[page.find('<body>') + 6:page.rfind('</body>')]
    body = body.replace('\n', '')
    body = re.sub(r'<br\s*/?>', '\n', body)
    body = re.sub(r'<[^>]*>', '', body)
    body = re.sub(r'&#(5[5-7][0-9]{3});', lambda m: chr(int(m.group(1))) if 55296 <= int(m.group(1)) <= 57343 else m.group(0), body)
    text = html.unescape(body).replace('\xa0', ' ')
    text = text.encode('utf-16', 'surrogatepass').decode('utf-16')
    return text
)" BATCH_MAIN;

TEST(CodecOutsideReaders, UnrtfReadsTheSameText)
{
    if (run_tool({ "unrtf", "--version" }).status != 0 && run_tool({ "unrtf", "--help" }).status != 0)
        GTEST_SKIP() << "unrtf is not installed (scripts/install-deps installs it)";
    Generator gen { std::mt19937(79), Codec::Rtf };
    zub::testing::TempDir dir;
    std::vector<StyledText> docs;
    std::vector<std::string> pages;
    for (int round = 0; round < 100; ++round) {
        docs.push_back(gen.document());
        std::string path = (dir.path() / ("doc" + std::to_string(round) + ".rtf")).string();
        std::ofstream(path, std::ios::binary) << write_rtf(docs.back(), BASE);
        auto page = run_tool({ "unrtf", "--html", path });
        ASSERT_EQ(page.status, 0);
        pages.push_back(std::move(page.output));
    }
    std::vector<std::string> texts = batch(UNRTF_TEXT, pages);
    for (size_t round = 0; round < docs.size(); ++round) {
        std::vector<std::string> got = lines(texts[round]);
        std::vector<std::string> expected;
        for (auto [s, e] : paragraph_ranges(docs[round]))
            expected.push_back(docs[round].text.substr(s, e - s));
        for (std::string& line : got)
            while (!line.empty() && line.back() == '\r')
                line.pop_back();
        // unrtf ends the page with its own line ends.
        while (got.size() > expected.size() && got.back().empty())
            got.pop_back();
        ASSERT_EQ(got, expected) << "round " << round << "\n" << pages[round];
    }
}

}
