// Dialog templates as data: each control's id, kind, position and size in dialog
// units, and its text (UTF-8). The UI builds its windows from these; nothing here
// knows of a toolkit.
#pragma once

#include <cstddef>
#include <span>

namespace quorvel::res {

enum class ControlKind {
    DefaultButton,  // push button that Enter presses
    Button,
    Label,          // left-aligned static text
    RightLabel,     // right-aligned static text
    CenterLabel,    // centred static text
    Icon,           // static showing the program's icon
    List,           // drop-down list: the user can only pick an item
    EditableList,   // drop-down with an edit field: pick an item or type
    Edit,           // single-line edit, left-aligned
    CheckBox,
    CenterCheckBox, // check box whose text is centred
    Radio,
    GroupBox,
    CenterLabelNoPrefix,  // centred static text that shows '&' as itself
};

// Base units of the templates' font, 8-point "MS Shell Dlg" at 96 dots per inch, in
// pixels: a dialog unit is a quarter of the width and an eighth of the height. Lengths
// the templates' owners give in pixels of that font are scaled by these.
inline constexpr int kTemplateBaseUnitX = 6;
inline constexpr int kTemplateBaseUnitY = 13;

struct ControlTemplate {
    int id;           // -1 for controls the code never addresses
    ControlKind kind;
    int x, y, w, h;   // dialog units; for lists, h is the height with the list dropped down
    const char* text; // UTF-8; empty for lists
};

struct DialogTemplate {
    int id;
    const char* caption;
    int w, h;  // dialog units
    std::span<const ControlTemplate> controls;  // template order, which is the tab order
};

}  // namespace quorvel::res
