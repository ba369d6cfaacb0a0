// The main dialog IDD_TONE_DIALOG as data: its 37 controls in template order, and the
// contents its controls receive at initialisation, in the order they are set.
#pragma once

#include <span>

#include "res/DialogTemplate.h"

namespace quorvel::res {

// 332 x 334 dialog units, caption "Quorvel".
const DialogTemplate& toneDialogTemplate();

// One step of the dialog's initialisation. Lists get their items appended in order and
// then the item `selected` chosen (-1 chooses none); other controls get `text` as their
// text (labels, edits) or `checked` as their state (check boxes, radio buttons).
struct InitialContent {
    enum class Kind { Items, Text, Check };
    int id;
    Kind kind;
    std::span<const char* const> items;  // Items only
    int selected;                        // Items only
    const char* text;                    // Text only, UTF-8
    bool checked;                        // Check only
};

// The initial contents in the order the dialog sets them.
std::span<const InitialContent> toneInitialContents();

}  // namespace quorvel::res
