// The About entry of a menu, and the command that names it.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include "res/ResourceIds.h"
#include "ui/AboutEntry.h"

namespace quorvel::ui {
namespace {

// Builds real menus to check that appendAboutEntry either adds a separator and the entry or leaves
// the menu alone, with its result telling which, and runs isAboutCommand over a table of ids.
TEST(AppendAboutEntry, AppendsSeparatorThenTheEntry)
{
    wxMenu menu;
    menu.Append(wxID_HIGHEST + 1, "First");
    const wxString text = wxString::FromUTF8("&About Quorvel (О программе)...");
    EXPECT_TRUE(appendAboutEntry(menu, text));
    // Checked with ASSERT because the lookups by position below need all three items.
    ASSERT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_TRUE(menu.FindItemByPosition(1)->IsSeparator());
    const wxMenuItem* entry = menu.FindItemByPosition(2);
    EXPECT_EQ(entry->GetId(), res::IDM_ABOUTBOX);
    EXPECT_EQ(entry->GetItemLabel(), text);
    EXPECT_FALSE(entry->IsSeparator());
}

TEST(AppendAboutEntry, EmptyTextAppendsNothing)
{
    wxMenu menu;
    menu.Append(wxID_HIGHEST + 1, "First");
    EXPECT_FALSE(appendAboutEntry(menu, wxString()));
    EXPECT_EQ(menu.GetMenuItemCount(), 1u);
    EXPECT_EQ(menu.FindItem(res::IDM_ABOUTBOX), nullptr);
}

TEST(IsAboutCommand, IgnoresTheLowFourBits)
{
    struct Case {
        unsigned int id;
        bool about;
    };
    // Clearing the low four bits turns 0x001F into 0x0010, a match, and 0x000F into 0, no match.
    // 0xF010 shows that the high bits still count.
    const Case cases[] = {{0x0010, true}, {0x0011, true}, {0x001F, true}, {0x0000, false}, {0x000F, false},
                          {0x0020, false}, {0x0030, false}, {0xF010, false}, {0xF060, false}};
    for (const Case& c : cases)
        EXPECT_EQ(isAboutCommand(c.id), c.about) << std::hex << c.id;
}

}  // namespace
}  // namespace quorvel::ui
