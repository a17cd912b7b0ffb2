// SPDX-License-Identifier: MIT
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <morva/shading/bm_charset.h>
#include <morva/shading/font.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

using namespace morva;
using namespace morva_test;

namespace {

// Puts the captured log on one line per entry, for failure messages.
std::string joined(const LogCapture& capture)
{
    std::string out;
    for (const std::string& line : capture.texts()) {
        out += line + "\n";
    }
    return out;
}

// A description in the XML form: info, common, pages, chars and the
// kernings this reader does not use.
std::string description(const std::string& chars, const std::string& common = "<common lineHeight=\"12\" "
                                                                              "base=\"10\" scaleW=\"64\" "
                                                                              "scaleH=\"32\" pages=\"1\"/>")
{
    // The defaults give line height 12, base 10 and a 64x32 atlas. The second page and the kerning
    // pair let tests show that both are ignored. The chars count stays 3 whatever chars holds.
    return "<?xml version=\"1.0\"?>\n<font>\n"
           "  <info face=\"Test\" size=\"12\" padding=\"1,2,3,4\" spacing=\"5,6\"/>\n" +
           common +
           "\n  <pages><page id=\"0\" file=\"atlas.png\"/><page id=\"1\" file=\"second.png\"/></pages>\n"
           "  <chars count=\"3\">" +
           chars +
           "</chars>\n  <kernings count=\"1\"><kerning first=\"65\" second=\"66\" "
           "amount=\"-3\"/></kernings>\n"
           "</font>\n";
}

// 'A' sets every field. The space has no offsets or page, so defaults apply. Glyph 233 has
// negative offsets and lies above 127.
const char* const kChars =
    "<char id=\"65\" x=\"2\" y=\"3\" width=\"8\" height=\"9\" xoffset=\"1\" yoffset=\"2\" "
    "xadvance=\"10\" page=\"0\"/>"
    "<char id=\"32\" x=\"0\" y=\"0\" width=\"0\" height=\"0\" xadvance=\"4\"/>"
    "<char id=\"233\" x=\"20\" y=\"4\" width=\"6\" height=\"7\" xoffset=\"-2\" "
    "yoffset=\"-1\" xadvance=\"7\"/>";

TEST(FontDescription, ReadsMetricsGlyphsAndTheFirstPage)
{
    const std::string text = description(kChars);
    BMCharset cs;
    std::string error;
    // On failure the reason is in error and is printed.
    ASSERT_TRUE(bm_parse_charset(text.data(), text.size(), cs, error)) << error;
    EXPECT_EQ(cs.line_height, 12);
    EXPECT_EQ(cs.base, 10);
    EXPECT_EQ(cs.scale_w, 64);
    EXPECT_EQ(cs.scale_h, 32);
    // Padding "1,2,3,4" is read in the order up, right, down, left, and spacing "5,6" as x then y.
    EXPECT_EQ(cs.padding_up, 1);
    EXPECT_EQ(cs.padding_right, 2);
    EXPECT_EQ(cs.padding_down, 3);
    EXPECT_EQ(cs.padding_left, 4);
    EXPECT_EQ(cs.spacing_x, 5);
    EXPECT_EQ(cs.spacing_y, 6);
    EXPECT_STREQ(cs.page_file, "atlas.png") << "a second page never replaces the first";
    // The table is indexed directly by character code.
    const BMCharDescriptor& a = cs.chars['A'];
    EXPECT_EQ(a.x, 2);
    EXPECT_EQ(a.y, 3);
    EXPECT_EQ(a.width, 8);
    EXPECT_EQ(a.height, 9);
    EXPECT_EQ(a.xoffset, 1);
    EXPECT_EQ(a.yoffset, 2);
    EXPECT_EQ(a.xadvance, 10);
    // Bytes above 127 index the table as unsigned values.
    EXPECT_EQ(cs.chars[233].xoffset, -2);
    EXPECT_EQ(cs.chars[233].yoffset, -1);
    EXPECT_EQ(cs.chars[233].width, 6);
}

TEST(FontDescription, GlyphsOutsideTheTableAreSkippedAndAMissingIdMeansZero)
{
    // Ids 300 and -1 lie outside the table, so their x of 9 must land nowhere. The char with no id
    // fills entry 0. 'B' sets only its width.
    const std::string text = description(
        "<char id=\"300\" x=\"9\" width=\"9\"/><char id=\"-1\" x=\"9\"/><char x=\"7\" width=\"3\"/>"
        "<char id=\"66\" width=\"5\"/>");
    BMCharset cs;
    std::string error;
    ASSERT_TRUE(bm_parse_charset(text.data(), text.size(), cs, error)) << error;
    EXPECT_EQ(cs.chars[0].x, 7);
    EXPECT_EQ(cs.chars[0].width, 3);
    EXPECT_EQ(cs.chars['B'].width, 5);
    // Starts at 1 because entry 0 is checked above. Every other entry keeping x 0 shows the
    // skipped glyphs wrote nothing.
    for (int i = 1; i < BMCharset::kNumChars; ++i) {
        if (i != 'B') {
            ASSERT_EQ(cs.chars[i].x, 0) << i;
        }
    }
}

// reason is a fragment that must appear in exactly one captured log line.
struct Malformed {
    const char* what;
    std::string text;
    const char* reason;
};

TEST(FontDescription, MalformedDescriptionsFailWithOneLogLineAndKeepTheCharset)
{
    const std::string good = description(kChars);
    // A zero or absent atlas size is refused as "atlas size". Negative values, sizes above 65535,
    // and huge page or char counts are "out of range".
    const Malformed cases[] = {
        {"empty", "", "empty description"},
        {"not XML", "info face=Arial size=12", "not XML"},
        {"plain-text BMFont", "info face=\"Arial\" size=32\ncommon lineHeight=32 scaleW=256 scaleH=256\n",
         "not XML"},
        {"unclosed element", "<font><common scaleW=\"64\"", "not XML"},
        {"no root element", "<?xml version=\"1.0\"?>", "no root element"},
        {"empty root", "<font/>", "no common element"},
        {"no common", description(kChars, ""), "no common element"},
        {"zero atlas width", description(kChars, "<common scaleW=\"0\" scaleH=\"32\"/>"), "atlas size"},
        {"no atlas height", description(kChars, "<common scaleW=\"64\"/>"), "atlas size"},
        {"negative atlas size", description(kChars, "<common scaleW=\"-64\" scaleH=\"32\"/>"),
         "out of range"},
        {"atlas wider than 16 bits", description(kChars, "<common scaleW=\"70000\" scaleH=\"32\"/>"),
         "out of range"},
        {"line height beyond 16 bits",
         description(kChars, "<common scaleW=\"64\" scaleH=\"32\" lineHeight=\"40000\"/>"), "out of range"},
        {"absurd page count",
         description(kChars, "<common scaleW=\"64\" scaleH=\"32\" pages=\"2000000000\"/>"), "out of range"},
        {"absurd char count",
         "<font><common scaleW=\"8\" scaleH=\"8\"/><pages><page file=\"a.png\"/></pages>"
         "<chars count=\"999999999\"/></font>",
         "out of range"},
        {"negative char count",
         "<font><common scaleW=\"8\" scaleH=\"8\"/><pages><page file=\"a.png\"/></pages>"
         "<chars count=\"-1\"/></font>",
         "out of range"},
        {"glyph wider than 16 bits", description("<char id=\"65\" width=\"65536\"/>"), "out of range"},
        {"glyph at a negative place", description("<char id=\"65\" x=\"-3\"/>"), "out of range"},
        {"no pages", "<font><common scaleW=\"8\" scaleH=\"8\"/><chars/></font>", "no page file"},
        {"pages without a page", "<font><common scaleW=\"8\" scaleH=\"8\"/><pages/><chars/></font>",
         "no page file"},
        {"page without a file",
         "<font><common scaleW=\"8\" scaleH=\"8\"/><pages><page id=\"0\"/></pages><chars/></font>",
         "no page file"},
        {"no chars", "<font><common scaleW=\"8\" scaleH=\"8\"/><pages><page file=\"a.png\"/></pages></font>",
         "no chars element"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.what);
        Font font;
        // A good charset is loaded first, so each case can check that a refused load leaves it in
        // place.
        ASSERT_TRUE(font.bm_load_charset_from_memory(good.data(), good.size()));
        const BMCharset* before = font.bm_get_charset();
        // Capture starts after the good load, so only the refused load's lines are counted.
        LogCapture capture;
        EXPECT_FALSE(font.bm_load_charset_from_memory(c.text.data(), c.text.size()));
        // The same charset object, not merely equal contents.
        EXPECT_EQ(font.bm_get_charset(), before);
        EXPECT_STREQ(font.bm_get_charset_image_filename(), "atlas.png");
        // One prefixed line per refusal, with the specific reason appended after the prefix.
        EXPECT_EQ(capture.count("morva::Font::bm_load_charset_from_memory - description refused: "), 1u);
        EXPECT_EQ(capture.count(c.reason), 1u) << joined(capture);
    }
}

TEST(FontDescription, DeeplyNestedOrOversizedTextIsRefused)
{
    std::string deep;
    // 100000 nested open elements must be refused rather than followed.
    for (int i = 0; i < 100000; ++i) {
        deep += "<a>";
    }
    BMCharset cs;
    std::string error;
    EXPECT_FALSE(bm_parse_charset(deep.data(), deep.size(), cs, error));
    // One byte over kMaxBMDescriptionBytes must be refused with a "larger than" reason.
    std::string huge(kMaxBMDescriptionBytes + 1, ' ');
    EXPECT_FALSE(bm_parse_charset(huge.data(), huge.size(), cs, error));
    EXPECT_NE(error.find("larger than"), std::string::npos);
    // A null pointer is refused even with a non-zero length.
    EXPECT_FALSE(bm_parse_charset(nullptr, 10, cs, error));
}

TEST(FontDescription, FileLoadNeedsThePageFileBesideTheDescription)
{
    TempDir dir;
    const std::string path = dir.path() + "/font.fnt";
    write_file(path, description(kChars));

    Font font;
    {
        LogCapture capture;
        // The description parses, but its page file is absent beside it. The load fails and a
        // fresh font keeps no charset.
        EXPECT_FALSE(font.bm_load_charset(path.c_str()));
        EXPECT_EQ(font.bm_get_charset(), nullptr);
        EXPECT_EQ(capture.count("the page file atlas.png does not exist"), 1u) << joined(capture);
    }
    // An empty file is enough for the load below to succeed, so the image itself is not read here.
    write_file(dir.file("atlas.png"), "");
    EXPECT_TRUE(font.bm_load_charset(path.c_str()));
    ASSERT_NE(font.bm_get_charset(), nullptr);
    EXPECT_EQ(font.bm_get_charset()->chars['A'].width, 8);

    LogCapture capture;
    // Three refused loads, of which the count below expects two to log with this prefix.
    EXPECT_FALSE(font.bm_load_charset((dir.path() + "/missing.fnt").c_str()));
    EXPECT_FALSE(font.bm_load_charset(dir.path().c_str())) << "a directory is no description";
    EXPECT_FALSE(font.bm_load_charset(nullptr));
    EXPECT_EQ(capture.count("morva::Font::bm_load_charset - "), 2u);
    // The refused loads keep the charset loaded earlier.
    EXPECT_EQ(font.bm_get_charset()->chars['A'].width, 8);
}

// A description may name its page image by absolute path or with "..":
// only the last component counts, looked for in the description's own
// directory, so a description cannot probe or load files elsewhere.
TEST(FontDescription, PageImagesStayInsideTheDescriptionsDirectory)
{
    TempDir dir;
    // fonts/ holds the description; elsewhere/ holds an atlas.png that the page paths below point
    // at.
    ASSERT_EQ(mkdir(dir.file("fonts").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("elsewhere").c_str(), 0755), 0);
    write_file(dir.file("elsewhere/atlas.png"), "");
    const std::string path = dir.file("fonts/font.fnt");
    // Replaces only the first page's file attribute; second.png stays as it is.
    auto with_page = [](const std::string& page) {
        std::string text = description(kChars);
        const std::string plain = "file=\"atlas.png\"";
        text.replace(text.find(plain), plain.size(), "file=\"" + page + "\"");
        return text;
    };
    Font font;
    // A relative ".." path and an absolute path are both cut to atlas.png in fonts/, which does
    // not exist yet. Both fail even though elsewhere/atlas.png exists.
    for (const std::string& page : {std::string("../elsewhere/atlas.png"), dir.file("elsewhere/atlas.png")}) {
        write_file(path, with_page(page));
        LogCapture capture;
        EXPECT_FALSE(font.bm_load_charset(path.c_str())) << page;
        EXPECT_EQ(capture.count("the page file atlas.png does not exist"), 1u) << joined(capture);
    }
    write_file(dir.file("fonts/atlas.png"), "");
    EXPECT_TRUE(font.bm_load_charset(path.c_str()));
    EXPECT_STREQ(font.bm_get_charset_image_filename(), "atlas.png");
    // Backslashes also split components, so only page.png is kept. A load from memory succeeds
    // here although no page.png exists anywhere.
    EXPECT_TRUE(font.bm_load_charset_from_memory(with_page("..\\..\\secret\\page.png").c_str()));
    EXPECT_STREQ(font.bm_get_charset_image_filename(), "page.png");
    // A page named ".." has no usable last component and is refused.
    EXPECT_FALSE(font.bm_load_charset_from_memory(with_page("..").c_str()));
}

TEST(FontQueue, HoldsFiveHundredTwelveCopiedStrings)
{
    Font font;
    EXPECT_EQ(font.get_type(), NODE_TYPE_FONT);
    EXPECT_TRUE(font.is_type_of(NODE_TYPE_OBJECT));
    // A new font's own face data defaults to Arial at size 14.
    EXPECT_STREQ(font.get_font_data()->get_face_name(), "Arial");
    EXPECT_EQ(font.get_font_data()->size, 14);
    char text[] = "abc";
    ASSERT_TRUE(font.bm_draw_text_2d(10, 20, 1, 0, 0, 1, text));
    // Changing the caller's buffer after queuing must not change the queued text, so the queue
    // holds its own copy.
    text[0] = 'X';
    const bm_string* first = font.bm_get_strings()->get_string(0);
    EXPECT_EQ(first->text, "abc");
    EXPECT_EQ(first->x, 10.0f);
    // 2D text is queued at -y, so y 20 is stored as -20, with z 0.
    EXPECT_EQ(first->y, -20.0f);
    EXPECT_EQ(first->z, 0.0f);
    EXPECT_EQ(first->color.x, 1.0f);
    EXPECT_EQ(first->color.y, 0.0f);
    EXPECT_FALSE(font.bm_draw_text_2d(0, 0, 1, 1, 1, 1, nullptr));
    // Starts at 1 because "abc" already fills the first of the kMaxStrings slots.
    for (size_t i = 1; i < Font::kMaxStrings; ++i) {
        ASSERT_TRUE(font.bm_draw_text_3d(1, 2, 3, 1, 1, 1, 1, "de")) << i;
    }
    EXPECT_FALSE(font.bm_draw_text_3d(1, 2, 3, 1, 1, 1, 1, "513th"));
    // 3 characters of "abc" plus 511 strings of 2 each: 1025.
    EXPECT_EQ(font.bm_get_strings()->get_num_chars(), 3u + 511u * 2u);
    // Index kMaxStrings is one past the last slot and gives null.
    EXPECT_EQ(font.bm_get_strings()->get_string(Font::kMaxStrings), nullptr);
    font.bm_draw_reset();
    EXPECT_EQ(font.bm_get_strings()->get_num_chars(), 0u);
    // After a reset the queue accepts strings again.
    EXPECT_TRUE(font.bm_draw_text_2d(0, 0, 1, 1, 1, 1, "again"));
    // Without a renderer nothing is laid out or drawn.
    EXPECT_FALSE(font.bm_update_vb(nullptr, false));
    EXPECT_FALSE(font.bm_alloc_vb(nullptr, 10));
    EXPECT_FALSE(font.bm_render_vb(nullptr));
    EXPECT_FALSE(font.bitmap_font_linux_render(nullptr, nullptr, 0, 0, 1, 1, 1, 1, "x", 1));
}

} // namespace
