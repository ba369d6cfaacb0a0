// The About box's template and its two link targets.
#include <string>

#include <gtest/gtest.h>

#include "res/AboutTemplate.h"
#include "res/ResourceIds.h"
#include "ui/OpenAddress.h"

namespace quorvel::res {
namespace {

// Compares the template's geometry and texts, and the two link targets, with literals and with
// QUORVEL_TEST_ macros that supply the personal parts. The last test passes the targets through
// percentEncodeAddress, tying the stored text to the form the launcher receives.
TEST(AboutTemplate, HasTheBoxsControlsInTemplateOrder)
{
    const DialogTemplate& tpl = aboutTemplate();
    EXPECT_EQ(tpl.id, IDD_ABOUTBOX);
    EXPECT_STREQ(tpl.caption, "About Quorvel");
    EXPECT_EQ(tpl.w, 261);
    EXPECT_EQ(tpl.h, 77);

    struct Expected {
        int id;
        ControlKind kind;
        int x, y, w, h;
    };
    const Expected expected[] = {
        {-1, ControlKind::Icon, 11, 17, 20, 20},
        {-1, ControlKind::CenterLabelNoPrefix, 40, 10, 153, 8},
        {-1, ControlKind::CenterLabel, 37, 29, 163, 8},
        {ID_OK, ControlKind::DefaultButton, 204, 7, 50, 16},
        {IDC_MAIL_LINK, ControlKind::CenterLabel, 54, 42, 152, 8},
        {IDC_WEB_LINK, ControlKind::CenterLabel, 7, 55, 247, 8},
    };
    // Stops on a different count, since the loop indexes both lists together.
    ASSERT_EQ(tpl.controls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const ControlTemplate& c = tpl.controls[i];
        EXPECT_EQ(c.id, expected[i].id);
        EXPECT_EQ(c.kind, expected[i].kind);
        EXPECT_EQ(c.x, expected[i].x);
        EXPECT_EQ(c.y, expected[i].y);
        EXPECT_EQ(c.w, expected[i].w);
        EXPECT_EQ(c.h, expected[i].h);
    }
    EXPECT_STREQ(tpl.controls[1].text, "Quorvel  Version 1.03");
    EXPECT_STREQ(tpl.controls[3].text, "OK");
    EXPECT_EQ(std::string(tpl.controls[2].text), QUORVEL_TEST_AUTHOR_LINE);
}

TEST(AboutTemplate, LinkLabelsShowTheMailboxAndTheSite)
{
    const DialogTemplate& tpl = aboutTemplate();
    EXPECT_EQ(std::string(tpl.controls[4].text), std::string("E-mail:  ") + QUORVEL_TEST_MAILBOX);
    // The site without its scheme and final slash.
    std::string site = QUORVEL_TEST_SITE;
    site = site.substr(site.find("://") + 3);
    site.pop_back();
    EXPECT_EQ(std::string(tpl.controls[5].text), "www:  " + site);
}

TEST(AboutTargets, MailTargetNamesTheAuthorTheMailboxAndTheSubject)
{
    EXPECT_EQ(std::string(aboutMailTarget()), std::string("mailto:\"") + QUORVEL_TEST_AUTHOR_NAME + "\"<" +
                                                  QUORVEL_TEST_MAILBOX + ">?subject=\"Программа Quorvel\"");
    EXPECT_EQ(std::string(aboutWebTarget()), QUORVEL_TEST_SITE);
    EXPECT_EQ(std::string(aboutWebTarget()).back(), '/');
}

TEST(AboutTargets, EncodedMailTargetIsAUriWithTheSameParts)
{
    const std::string encoded = ui::percentEncodeAddress(aboutMailTarget());
    // Blanks, quotes and angle brackets occur in the raw mail target and may not stand in a URI.
    EXPECT_EQ(encoded.find_first_of(" \"<>"), std::string::npos);
    for (const char c : encoded)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << encoded;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(encoded.rfind("mailto:%22", 0), 0u) << encoded;
    // Each Cyrillic letter is two UTF-8 bytes and becomes two escapes, П giving %D0%9F, while
    // "?subject=" keeps its delimiters.
    EXPECT_NE(encoded.find(std::string("%3C") + QUORVEL_TEST_MAILBOX + "%3E?subject=%22"
                           "%D0%9F%D1%80%D0%BE%D0%B3%D1%80%D0%B0%D0%BC%D0%BC%D0%B0%20Quorvel%22"),
              std::string::npos)
        << encoded;
    // The web target is already a valid address and is opened as it stands.
    EXPECT_EQ(ui::percentEncodeAddress(aboutWebTarget()), aboutWebTarget());
}

}  // namespace
}  // namespace quorvel::res
