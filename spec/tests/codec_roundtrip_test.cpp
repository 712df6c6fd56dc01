// Random documents written by each codec and read back keep the attributes that codec carries.
#include <zub/spec/styled_codec.hpp>

#include "codec_corpus.hpp"

#include <gtest/gtest.h>
#include <random>

using namespace zub::spec;

using namespace zub::spec::corpus;

namespace {

class CodecRoundTrip : public ::testing::TestWithParam<Codec> { };

TEST_P(CodecRoundTrip, RandomDocumentsKeepWhatTheCodecCarries)
{
    Codec codec = GetParam();
    Generator gen { std::mt19937(1234 + static_cast<unsigned>(codec)), codec };
    for (int round = 0; round < 300; ++round) {
        StyledText doc = gen.document();
        std::string written;
        StyledText back;
        switch (codec) {
        case Codec::Html:
            written = write_html(doc, BASE);
            back = read_html(written, BASE);
            break;
        case Codec::Rtf:
            written = write_rtf(doc, BASE);
            back = read_rtf(written, BASE);
            break;
        case Codec::Markdown:
            written = write_markdown(doc, BASE);
            back = read_markdown(written, BASE);
            break;
        }
        ASSERT_EQ(back.text, doc.text) << name(codec) << " round " << round << "\n" << written;
        for (uint64_t i = 0; i < doc.text.size(); ++i) {
            if (doc.text[i] == '\n')
                continue;
            ASSERT_EQ(carried(back.common_attributes(i, i + 1, BASE.font), codec),
                carried(doc.common_attributes(i, i + 1, BASE.font), codec))
                << name(codec) << " round " << round << " byte " << i << "\n"
                << written;
        }
        for (auto [s, e] : split_paragraphs(doc.text)) {
            if (e > s && doc.text[e - 1] == '\n')
                --e;
            ASSERT_EQ(carried(paragraph_attributes_for(back, s, e), codec),
                carried(paragraph_attributes_for(doc, s, e), codec))
                << name(codec) << " round " << round << " paragraph at " << s << "\n"
                << written;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecRoundTrip, ::testing::Values(Codec::Html, Codec::Rtf, Codec::Markdown),
    [](const auto& info) { return std::string(name(info.param)); });

}
