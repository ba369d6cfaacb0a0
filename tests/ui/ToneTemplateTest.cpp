// The main dialog's template and initial contents as data: consistent with each other
// and with the dialog's size, and the string table.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "res/ToneTemplate.h"
#include "res/VersionInfo.h"

namespace quorvel::res {
namespace {

// Returns the first control with the given id, or null when none has it, so a caller must check
// the result before using it. Controls that share -1 cannot be told apart this way.
const ControlTemplate* find(int id) {
    for (const auto& control : toneDialogTemplate().controls)
        if (control.id == id) return &control;
    return nullptr;
}

TEST(ToneTemplate, IdsAreUniqueAndControlsLieInsideTheDialog) {
    const DialogTemplate& tpl = toneDialogTemplate();
    EXPECT_EQ(tpl.id, IDD_TONE_DIALOG);
    std::set<int> ids;
    for (const auto& control : tpl.controls) {
        // Controls may share -1, so it is left out of the uniqueness check. For other ids, insert
        // reports false in second when the id is already in the set.
        if (control.id != -1) {
            EXPECT_TRUE(ids.insert(control.id).second) << control.id;
        }
        EXPECT_GE(control.x, 0);
        EXPECT_GE(control.y, 0);
        // Touching the right edge is allowed: a control at x 10 with width 50 needs a dialog at
        // least 60 wide.
        EXPECT_LE(control.x + control.w, tpl.w) << control.id;
        // A list's height includes its dropped-down part, which may overhang.
        if (control.kind != ControlKind::List && control.kind != ControlKind::EditableList) {
            EXPECT_LE(control.y + control.h, tpl.h) << control.id;
        }
    }
    // Start/Stop is the first tab stop and the default button.
    EXPECT_EQ(tpl.controls.front().id, ID_OK);
    EXPECT_EQ(tpl.controls.front().kind, ControlKind::DefaultButton);
}

TEST(ToneTemplate, InitialContentsFitTheirControls) {
    using Kind = InitialContent::Kind;
    for (const auto& content : toneInitialContents()) {
        const ControlTemplate* control = find(content.id);
        // This must be an ASSERT, which leaves the test on failure, because the switch below
        // dereferences control.
        ASSERT_NE(control, nullptr) << content.id;
        switch (content.kind) {
            case Kind::Items:
                EXPECT_TRUE(control->kind == ControlKind::List ||
                            control->kind == ControlKind::EditableList) << content.id;
                // The selection is a zero-based index: with three items, 0 to 2 pass. Together
                // with the next check this also rejects an empty list, since no index is both
                // below 0 and at least 0.
                EXPECT_LT(content.selected, static_cast<int>(content.items.size()));
                EXPECT_GE(content.selected, 0);
                break;
            case Kind::Text:
                EXPECT_TRUE(control->kind == ControlKind::Edit || control->kind == ControlKind::Label ||
                            control->kind == ControlKind::RightLabel) << content.id;
                break;
            case Kind::Check:
                EXPECT_TRUE(control->kind == ControlKind::CheckBox ||
                            control->kind == ControlKind::CenterCheckBox ||
                            control->kind == ControlKind::Radio) << content.id;
                break;
        }
    }
}

TEST(StringTable, LoadsTheAboutEntryAndNothingElse) {
    EXPECT_EQ(std::string(loadString(IDS_ABOUTBOX)), "&About Quorvel (О программе)...");
    // An id that exists but has no string and a negative id both yield empty text.
    EXPECT_EQ(std::string(loadString(IDD_TONE_DIALOG)), "");
    EXPECT_EQ(std::string(loadString(-5)), "");
}

TEST(VersionInfo, MatchesTheProjectVersion) {
    EXPECT_STREQ(QUORVEL_VERSION_TEXT, QUORVEL_PROJECT_VERSION);
    const int numbers[] = {QUORVEL_VERSION_NUMBERS};
    const std::string joined = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
                               std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);
    EXPECT_EQ(joined, QUORVEL_VERSION_TEXT);
}

}  // namespace
}  // namespace quorvel::res
