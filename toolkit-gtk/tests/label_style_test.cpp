#include "gtk_tree_fixture.hpp"

#include <cmath>
#include <optional>

#include <zub/gtk/drawing/label_style.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/spec/pango_markup.hpp>

#include "codec_corpus.hpp"
#include "controls/widget_updates.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::spec::Font;

    // The integer value of the first attribute of `type`, or none.
    std::optional<int> int_attribute(PangoAttrList* list, PangoAttrType type)
    {
        std::optional<int> found;
        GSList* attributes = pango_attr_list_get_attributes(list);
        for (GSList* item = attributes; item; item = item->next) {
            auto* attribute = static_cast<PangoAttribute*>(item->data);
            if (!found && attribute->klass->type == type)
                found = reinterpret_cast<PangoAttrInt*>(attribute)->value;
        }
        g_slist_free_full(attributes, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
        return found;
    }
    std::optional<std::string> text_attribute(PangoAttrList* list, PangoAttrType type)
    {
        std::optional<std::string> found;
        GSList* attributes = pango_attr_list_get_attributes(list);
        for (GSList* item = attributes; item; item = item->next) {
            auto* attribute = static_cast<PangoAttribute*>(item->data);
            if (!found && attribute->klass->type == type)
                found = type == PANGO_ATTR_FONT_FEATURES
                    ? reinterpret_cast<PangoAttrFontFeatures*>(attribute)->features
                    : reinterpret_cast<PangoAttrString*>(attribute)->value;
        }
        g_slist_free_full(attributes, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
        return found;
    }

    TEST(LabelAttributes, FontSizeWeightSpacingAndColourBecomeOneAttributeList)
    {
        constexpr double DPI = 96.0;
        struct Case {
            const char* name;
            LabelStyle style;
            int size; // Pango units
            int weight;
            std::optional<int> letter_spacing;
            std::optional<int> line_height;
            std::optional<std::string> family;
        };
        auto with = [](auto change) {
            LabelStyle style;
            change(style);
            return style;
        };
        // 0.05 × 10 pt at 96 dpi = 0.6667 px → 683 Pango units.
        const Case cases[] = {
            { "body defaults", LabelStyle {}, 13 * 1024, 400, std::nullopt, std::nullopt, std::nullopt },
            { "caption with tracking", with([](LabelStyle& s) {
                 s.font = Font::style(Font::Caption);
                 s.letter_spacing = 0.05;
             }),
                10 * 1024, 400, int(std::lround(0.05 * 10 * DPI / 72 * 1024)), std::nullopt, std::nullopt },
            { "headline is semibold", with([](LabelStyle& s) { s.font = Font::style(Font::Headline); }),
                13 * 1024, 600, std::nullopt, std::nullopt, std::nullopt },
            { "an explicit weight wins", with([](LabelStyle& s) {
                 s.font = Font::style(Font::Headline);
                 s.weight = 6;
             }),
                13 * 1024, 700, std::nullopt, std::nullopt, std::nullopt },
            { "weight indexes follow Pango's scale", with([](LabelStyle& s) { s.weight = 0; }), 13 * 1024,
                200, std::nullopt, std::nullopt, std::nullopt },
            { "the heaviest weight", with([](LabelStyle& s) { s.weight = 8; }), 13 * 1024, 1000, std::nullopt,
                std::nullopt, std::nullopt },
            { "small line height is raised to one point", with([](LabelStyle& s) {
                 s.font = Font::style(Font::Caption);
                 s.line_height = 0.05;
             }),
                10 * 1024, 400, std::nullopt, 1024, std::nullopt },
            { "line height 1.5 of 10 pt", with([](LabelStyle& s) {
                 s.font = Font::style(Font::Caption);
                 s.line_height = 1.5;
             }),
                10 * 1024, 400, std::nullopt, int(std::lround(1.5 * 10 * DPI / 72 * 1024)), std::nullopt },
            { "NaN spacing adds nothing", with([](LabelStyle& s) {
                 s.letter_spacing = std::nan("");
                 s.line_height = std::nan("");
             }),
                13 * 1024, 400, std::nullopt, std::nullopt, std::nullopt },
            { "custom size scaled", with([](LabelStyle& s) {
                 s.font = Font::system(20);
                 s.scale = 1.5;
             }),
                30 * 1024, 400, std::nullopt, std::nullopt, std::nullopt },
            { "size never below one point", with([](LabelStyle& s) { s.scale = 0.0; }), 1024, 400,
                std::nullopt, std::nullopt, std::nullopt },
            { "named family", with([](LabelStyle& s) { s.font = Font::named("Serif", 12); }), 12 * 1024, 400,
                std::nullopt, std::nullopt, "Serif" },
            { "monospace", with([](LabelStyle& s) { s.monospace = true; }), 13 * 1024, 400, std::nullopt,
                std::nullopt, "monospace" },
        };
        for (const Case& c : cases) {
            PangoAttrList* list = label_attributes(c.style, DPI);
            EXPECT_EQ(int_attribute(list, PANGO_ATTR_SIZE), c.size) << c.name;
            EXPECT_EQ(int_attribute(list, PANGO_ATTR_WEIGHT), c.weight) << c.name;
            EXPECT_EQ(int_attribute(list, PANGO_ATTR_LETTER_SPACING), c.letter_spacing) << c.name;
            EXPECT_EQ(int_attribute(list, PANGO_ATTR_ABSOLUTE_LINE_HEIGHT), c.line_height) << c.name;
            EXPECT_EQ(text_attribute(list, PANGO_ATTR_FAMILY), c.family) << c.name;
            EXPECT_EQ(int_attribute(list, PANGO_ATTR_STYLE), std::nullopt) << c.name;
            pango_attr_list_unref(list);
        }
    }

    TEST(LabelAttributes, ColourAlphaItalicAndFeatures)
    {
        LabelStyle opaque;
        opaque.colour = zub::spec::Color::rgba(1.0, 0.5, 0.0, 1.0);
        opaque.italic = true;
        opaque.tabular_numerals = true;
        opaque.small_caps = true;
        PangoAttrList* list = label_attributes(opaque, 96.0);
        EXPECT_EQ(int_attribute(list, PANGO_ATTR_FOREGROUND_ALPHA), std::nullopt);
        EXPECT_EQ(int_attribute(list, PANGO_ATTR_STYLE), int(PANGO_STYLE_ITALIC));
        EXPECT_EQ(text_attribute(list, PANGO_ATTR_FONT_FEATURES), "tnum 1, smcp 1");
        GSList* attributes = pango_attr_list_get_attributes(list);
        bool saw_colour = false;
        for (GSList* item = attributes; item; item = item->next) {
            auto* attribute = static_cast<PangoAttribute*>(item->data);
            if (attribute->klass->type == PANGO_ATTR_FOREGROUND) {
                PangoColor colour = reinterpret_cast<PangoAttrColor*>(attribute)->color;
                EXPECT_EQ(colour.red, 65535);
                EXPECT_EQ(colour.green, 32768);
                EXPECT_EQ(colour.blue, 0);
                saw_colour = true;
            }
        }
        g_slist_free_full(attributes, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
        EXPECT_TRUE(saw_colour);
        pango_attr_list_unref(list);

        LabelStyle clear;
        clear.colour = zub::spec::Color::rgba(0, 0, 0, 0.0);
        list = label_attributes(clear, 96.0);
        EXPECT_EQ(int_attribute(list, PANGO_ATTR_FOREGROUND_ALPHA), 1) << "alpha 0 is sent as 1";
        EXPECT_EQ(text_attribute(list, PANGO_ATTR_FONT_FEATURES), std::nullopt);
        pango_attr_list_unref(list);

        LabelStyle half;
        half.colour = zub::spec::Color::rgba(0, 0, 0, 0.5);
        list = label_attributes(half, 96.0);
        EXPECT_EQ(int_attribute(list, PANGO_ATTR_FOREGROUND_ALPHA), 32768);
        pango_attr_list_unref(list);
    }

    // What Pango reads back from markup we write: the text, and whether each bold and italic run
    // of the document is covered by a matching attribute.
    struct ParsedMarkup {
        bool accepted { false };
        std::string error;
        std::string text;
        PangoAttrList* attributes { nullptr };
        ~ParsedMarkup()
        {
            if (attributes)
                pango_attr_list_unref(attributes);
        }
    };

    // Links are the one difference between the two readers of our markup: GtkLabel takes the
    // <a href="…"> elements out itself and hands the rest to Pango, which does not know them. The
    // href values are escaped, so they hold no quote.
    std::string without_links(const std::string& markup)
    {
        std::string out;
        size_t at = 0;
        for (;;) {
            size_t open = markup.find("<a href=\"", at);
            size_t close = markup.find("</a>", at);
            size_t next = std::min(open, close);
            if (next == std::string::npos)
                break;
            out.append(markup, at, next - at);
            at = next == open ? markup.find("\">", open) + 2 : close + 4;
        }
        out.append(markup, at);
        return out;
    }

    void parse_markup(const std::string& label_markup, ParsedMarkup& out)
    {
        const std::string markup = without_links(label_markup);
        GError* error = nullptr;
        char* text = nullptr;
        out.accepted = pango_parse_markup(markup.c_str(), -1, 0, &out.attributes, &text, nullptr, &error);
        if (error) {
            out.error = error->message;
            g_error_free(error);
        }
        if (text)
            out.text = text;
        g_free(text);
    }

    bool covered(PangoAttrList* list, PangoAttrType type, uint64_t start, uint64_t end, int at_least)
    {
        bool found = false;
        GSList* attributes = pango_attr_list_get_attributes(list);
        for (GSList* item = attributes; item; item = item->next) {
            auto* attribute = static_cast<PangoAttribute*>(item->data);
            if (attribute->klass->type == type && attribute->start_index <= start
                && attribute->end_index >= end
                && reinterpret_cast<PangoAttrInt*>(attribute)->value >= at_least)
                found = true;
        }
        g_slist_free_full(attributes, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
        return found;
    }

    const zub::spec::corpus::Codec CORPUS_CODECS[] = { zub::spec::corpus::Codec::Html,
        zub::spec::corpus::Codec::Rtf, zub::spec::corpus::Codec::Markdown };

    TEST(PangoMarkupOracle, PangoAcceptsTheMarkupOfEveryCorpusDocumentWithTheSameTextAndStyles)
    {
        for (zub::spec::corpus::Codec codec : CORPUS_CODECS) {
            for (unsigned seed = 0; seed < 150; ++seed) {
                zub::spec::corpus::Generator generator { std::mt19937(seed), codec };
                zub::spec::StyledText doc = generator.document();
                std::string markup = zub::spec::runs_to_pango_markup(doc.text, doc.runs, 16);
                ParsedMarkup parsed;
                parse_markup(markup, parsed);
                SCOPED_TRACE(std::string(zub::spec::corpus::name(codec)) + " seed " + std::to_string(seed)
                    + " markup " + markup);
                ASSERT_TRUE(parsed.accepted) << parsed.error;
                EXPECT_EQ(parsed.text, doc.text);
                for (const zub::spec::TextRun& run : doc.runs) {
                    if (run.start == run.end)
                        continue;
                    if (run.attributes->weight && static_cast<uint8_t>(*run.attributes->weight) >= 5) {
                        EXPECT_TRUE(covered(parsed.attributes, PANGO_ATTR_WEIGHT, run.start, run.end, 700))
                            << "bold " << run.start << ".." << run.end;
                    }
                    if (run.attributes->italic) {
                        EXPECT_TRUE(covered(
                            parsed.attributes, PANGO_ATTR_STYLE, run.start, run.end, PANGO_STYLE_ITALIC))
                            << "italic " << run.start << ".." << run.end;
                    }
                }
            }
        }
    }

    // Text that markup must escape or that Pango refuses as it stands; the NUL is dropped, since GTK
    // takes the markup as a C string.
    TEST(PangoMarkupOracle, HostileTextIsAcceptedWithTheSameText)
    {
        struct Case {
            const char* name;
            std::string text;
            std::string shown;
        };
        const Case cases[] = {
            { "markup characters", "<b>&amp;</b> 1 < 2 > 0 \"q\" 'a'", "<b>&amp;</b> 1 < 2 > 0 \"q\" 'a'" },
            { "entity lookalikes", "&#0; &#x41; &lt &", "&#0; &#x41; &lt &" },
            { "nul", std::string("a\0b<\0", 5), "ab<" },
            { "astral and combining", "\xF0\x9F\x98\x80 e\xCC\x81 \xF0\x9D\x94\xB8",
                "\xF0\x9F\x98\x80 e\xCC\x81 \xF0\x9D\x94\xB8" },
            // Pango's markup parser ends lines as XML does: CR LF becomes LF (shown alike in a label).
            { "line breaks and tabs", "a\nb\r\nc\td", "a\nb\nc\td" },
            { "markup of a whole element", "<span foreground=\"red\">x</span>",
                "<span foreground=\"red\">x</span>" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::spec::TextRun bold;
            bold.start = 0;
            bold.end = c.text.size();
            bold.attributes.edit().weight = zub::spec::FontWeight::Bold;
            bold.attributes.edit().link = "http://example.org/?a=1&b=<2>";
            for (const std::vector<zub::spec::TextRun>& runs :
                { std::vector<zub::spec::TextRun> {}, std::vector<zub::spec::TextRun> { bold } }) {
                ParsedMarkup parsed;
                parse_markup(zub::spec::runs_to_pango_markup(c.text, runs, 16), parsed);
                ASSERT_TRUE(parsed.accepted) << parsed.error;
                EXPECT_EQ(parsed.text, c.shown);
            }
        }
    }

    class LabelStyleTest : public GtkTreeFixture {
    protected:
        GtkLabel* label_widget(NodeId node) { return GTK_LABEL(widget_for(node)); }
        void update(NodeId node, zub::spec::LabelUpdate change)
        {
            zub::core::with_tree_update_node(node, std::move(change));
        }
    };

    TEST_F(LabelStyleTest, LineSettingsDecideWrappingLinesEllipsizingAndOverflow)
    {
        struct Case {
            const char* name;
            bool wrap;
            uint32_t max_lines;
            uint8_t truncation;
            int lines;
            PangoEllipsizeMode ellipsize;
            GtkOverflow overflow;
        };
        const Case cases[] = {
            { "wrapped, two lines", true, 2, 0, 2, PANGO_ELLIPSIZE_END, GTK_OVERFLOW_HIDDEN },
            { "wrapped, two lines cut in the middle", true, 2, 2, 2, PANGO_ELLIPSIZE_MIDDLE,
                GTK_OVERFLOW_HIDDEN },
            { "wrapped, no limit", true, 0, 1, -1, PANGO_ELLIPSIZE_NONE, GTK_OVERFLOW_VISIBLE },
            { "one line cut at the start", false, 0, 1, -1, PANGO_ELLIPSIZE_START, GTK_OVERFLOW_VISIBLE },
            { "never cut", false, 0, 3, -1, PANGO_ELLIPSIZE_NONE, GTK_OVERFLOW_VISIBLE },
            { "a truncation past the table never cuts", false, 0, 9, -1, PANGO_ELLIPSIZE_NONE,
                GTK_OVERFLOW_VISIBLE },
            { "a huge limit is capped", true, 0xffffffffu, 0, G_MAXINT, PANGO_ELLIPSIZE_END,
                GTK_OVERFLOW_HIDDEN },
        };
        for (const Case& c : cases) {
            GtkWidget* label = gtk_label_new("some text");
            g_object_ref_sink(label);
            LabelStyle style;
            style.wrap = c.wrap;
            style.max_lines = c.max_lines;
            style.truncation = c.truncation;
            apply_label_style(GTK_LABEL(label), style);
            EXPECT_EQ(bool(gtk_label_get_wrap(GTK_LABEL(label))), c.wrap) << c.name;
            EXPECT_EQ(gtk_label_get_lines(GTK_LABEL(label)), c.lines) << c.name;
            EXPECT_EQ(gtk_label_get_ellipsize(GTK_LABEL(label)), c.ellipsize) << c.name;
            EXPECT_EQ(gtk_widget_get_overflow(label), c.overflow) << c.name;
            g_object_unref(label);
        }
    }

    TEST_F(LabelStyleTest, EachChangeReplacesOnlyItsPartOfTheRecord)
    {
        NodeId root = *zub::core::current_root();
        zub::spec::LabelProps props { "Hello" };
        props.font.font = Font::style(Font::Title);
        props.max_lines = 2;
        NodeId node = append(root, "zub.label", props);
        GtkLabel* label = label_widget(node);
        ASSERT_TRUE(label);
        EXPECT_EQ(gtk_label_get_lines(label), 2);

        update(node, zub::spec::LabelUpdate::color(zub::spec::Color::rgba(0, 0, 1, 1)));
        std::optional<LabelStyle> record = label_style_of(GTK_WIDGET(label));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->font, Font::style(Font::Title));
        EXPECT_EQ(record->max_lines, 2u);
        EXPECT_EQ(gtk_label_get_lines(label), 2) << "a colour change keeps the line settings";
        EXPECT_EQ(int_attribute(gtk_label_get_attributes(label), PANGO_ATTR_SIZE), 22 * 1024);

        zub::spec::TextAttributes caption;
        caption.font = Font::style(Font::Caption);
        caption.weight = zub::spec::FontWeight::Bold;
        update(node, zub::spec::LabelUpdate::font(caption));
        record = label_style_of(GTK_WIDGET(label));
        EXPECT_TRUE(record->colour.has_value()) << "a font change keeps the colour";
        EXPECT_EQ(int_attribute(gtk_label_get_attributes(label), PANGO_ATTR_SIZE), 10 * 1024);
        EXPECT_EQ(int_attribute(gtk_label_get_attributes(label), PANGO_ATTR_WEIGHT), 700);

        update(node, zub::spec::LabelUpdate::line_settings({ 0, 0, 0.0, 0.0 }));
        EXPECT_EQ(gtk_label_get_lines(label), -1);
        EXPECT_TRUE(label_style_of(GTK_WIDGET(label))->colour.has_value());

        // Releasing the node forgets the record.
        GtkWidget* widget = GTK_WIDGET(label);
        g_object_ref(widget);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, node);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        EXPECT_FALSE(label_style_of(widget).has_value());
        g_object_unref(widget);
    }

    TEST_F(LabelStyleTest, StyledRunsBecomeMarkupAndPlainTextDropsThem)
    {
        NodeId root = *zub::core::current_root();
        NodeId node = append(root, "zub.label", zub::spec::LabelProps { "bold plain" });
        GtkLabel* label = label_widget(node);
        int text_sets = 0;
        g_signal_connect(label, "notify::label", G_CALLBACK(count_notify), &text_sets);

        // An empty run list with the text already shown sets no text.
        update(node, zub::spec::LabelUpdate::styled_text(zub::spec::StyledText { "bold plain", {}, {} }));
        EXPECT_EQ(text_sets, 0);
        EXPECT_FALSE(gtk_widget_get_can_target(GTK_WIDGET(label)));

        zub::spec::TextRun bold;
        bold.start = 0;
        bold.end = 4;
        bold.attributes.edit().weight = zub::spec::FontWeight::Bold;
        zub::spec::TextRun link;
        link.start = 5;
        link.end = 10;
        link.attributes.edit().link = "https://example.org/";
        update(node,
            zub::spec::LabelUpdate::styled_text(zub::spec::StyledText { "bold plain", { bold, link }, {} }));
        EXPECT_TRUE(gtk_label_get_use_markup(label));
        EXPECT_STREQ(gtk_label_get_text(label), "bold plain");
        EXPECT_TRUE(gtk_widget_get_can_target(GTK_WIDGET(label))) << "links need the pointer";
        EXPECT_TRUE(label_style_of(GTK_WIDGET(label))->runs.has_value());

        // Plain text replaces the runs; a later colour change must not bring the old text back.
        update(node, zub::spec::LabelUpdate::text("new"));
        EXPECT_STREQ(gtk_label_get_text(label), "new");
        EXPECT_FALSE(gtk_label_get_use_markup(label));
        update(node, zub::spec::LabelUpdate::color(zub::spec::Color::rgba(1, 0, 0, 1)));
        EXPECT_STREQ(gtk_label_get_text(label), "new");
    }

    // The label a user sees shows the document's text: GTK parses the markup itself.
    TEST_F(LabelStyleTest, ALabelShowsTheTextOfEveryCorpusDocument)
    {
        NodeId root = *zub::core::current_root();
        NodeId node = append(root, "zub.label", zub::spec::LabelProps { "" });
        GtkLabel* label = label_widget(node);
        for (zub::spec::corpus::Codec codec : CORPUS_CODECS) {
            for (unsigned seed = 0; seed < 40; ++seed) {
                zub::spec::corpus::Generator generator { std::mt19937(seed), codec };
                zub::spec::StyledText doc = generator.document();
                SCOPED_TRACE(std::string(zub::spec::corpus::name(codec)) + " seed " + std::to_string(seed));
                update(node, zub::spec::LabelUpdate::styled_text(doc));
                EXPECT_STREQ(gtk_label_get_text(label), doc.text.c_str());
            }
        }
    }

    TEST_F(LabelStyleTest, ALabelCreatedWithRunsShowsThemAndAChangeForALabelWithoutRecordMakesOne)
    {
        NodeId root = *zub::core::current_root();
        zub::spec::LabelProps props { "a<b" };
        zub::spec::TextRun italic;
        italic.start = 0;
        italic.end = 3;
        italic.attributes.edit().italic = true;
        props.runs = { italic };
        NodeId node = append(root, "zub.label", props);
        GtkLabel* label = label_widget(node);
        EXPECT_STREQ(gtk_label_get_text(label), "a<b") << "the markup escapes the text";
        EXPECT_TRUE(gtk_label_get_use_markup(label));

        GtkWidget* loose = gtk_label_new("x");
        zub::core::NativeView view = adopt_widget(loose);
        LabelStyle snapshot = set_label_colour(loose, zub::spec::Color::rgba(0, 0, 0, 1));
        EXPECT_EQ(snapshot.font, Font::style(Font::Body));
        GtkWidget* held = snapshot.label.get();
        EXPECT_EQ(held, loose) << "the snapshot refers to the label";
        g_clear_object(&held);
        ASSERT_TRUE(label_style_of(loose));
        EXPECT_TRUE(label_style_of(loose)->label.get() == nullptr) << "the inserted record has no label yet";
        view.reset();
        EXPECT_FALSE(label_style_of(loose).has_value()) << "a finalised label is forgotten";
    }

    TEST_F(LabelStyleTest, ALinkedLabelStaysALinkAndANoWrapLabelKeepsToOneLine)
    {
        NodeId root = *zub::core::current_root();
        zub::spec::LabelProps linked { "Read more" };
        linked.link = "https://example.org/";
        NodeId node = append(root, "zub.label", linked);
        GtkLabel* label = label_widget(node);
        EXPECT_TRUE(gtk_label_get_use_markup(label));
        EXPECT_STREQ(gtk_label_get_text(label), "Read more");
        EXPECT_NE(
            std::string(gtk_label_get_label(label)).find("href=\"https://example.org/\""), std::string::npos);
        EXPECT_TRUE(gtk_widget_get_can_target(GTK_WIDGET(label))) << "links need the pointer";
        EXPECT_TRUE(gtk_label_get_wrap(label));

        // New plain text is still the link, escaped as markup.
        update(node, zub::spec::LabelUpdate::text("a<b"));
        EXPECT_STREQ(gtk_label_get_text(label), "a<b");
        EXPECT_TRUE(gtk_label_get_use_markup(label));
        EXPECT_NE(std::string(gtk_label_get_label(label)).find("href="), std::string::npos);

        // Runs of its own take over from the whole-label link.
        zub::spec::TextRun bold;
        bold.start = 0;
        bold.end = 1;
        bold.attributes.edit().weight = zub::spec::FontWeight::Bold;
        update(node, zub::spec::LabelUpdate::styled_text(zub::spec::StyledText { "xy", { bold }, {} }));
        EXPECT_EQ(std::string(gtk_label_get_label(label)).find("href="), std::string::npos);
        EXPECT_STREQ(gtk_label_get_text(label), "xy");

        zub::spec::LabelProps one_line { "a rather long line" };
        one_line.wrap = false;
        one_line.truncation = 2;
        GtkLabel* single = label_widget(append(root, "zub.label", one_line));
        EXPECT_FALSE(gtk_label_get_wrap(single));
        EXPECT_EQ(gtk_label_get_ellipsize(single), PANGO_ELLIPSIZE_MIDDLE);
        EXPECT_FALSE(gtk_label_get_use_markup(single));
    }

}
}
