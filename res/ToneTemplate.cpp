/*
 * Holds the main dialog as compile-time tables: where its controls sit, and what they contain once
 * the dialog is initialised. The layout gives lists and edit fields no text and the display labels
 * the placeholder "Static"; a second table then fills the lists, sets numbers and check states,
 * and empties those labels. The two are tied only by control id, so a change to a control in one
 * needs a look at the other.
 */
#include "res/ToneTemplate.h"

#include <array>

#include "res/ResourceIds.h"

namespace quorvel::res {
namespace {

using K = ControlKind;

// Positions and sizes in dialog units; a list's height is its dropped-down height.
constexpr std::array<ControlTemplate, 37> kToneControls{{
    {ID_OK, K::DefaultButton, 83, 311, 50, 16, "Старт"},
    {ID_CANCEL, K::Button, 175, 311, 50, 16, "Cancel"},
    {-1, K::Label, 42, 17, 51, 8, "Форма сигнала"},
    {IDC_WAVEFORM, K::List, 100, 15, 87, 65, ""},
    {-1, K::Label, 25, 36, 70, 8, "Уровень сигнала, %"},
    {IDC_LEVEL, K::EditableList, 100, 33, 87, 66, ""},
    {-1, K::Label, 16, 53, 81, 8, "Частота оцифровки, Гц"},
    {IDC_SAMPLE_RATE, K::EditableList, 100, 51, 87, 60, ""},
    {-1, K::Label, 53, 71, 41, 8, "Сдвиг (pan)"},
    {IDC_PAN, K::EditableList, 100, 69, 87, 64, ""},
    {IDC_SHOW_WAVEFORM, K::Label, 220, 17, 105, 8, "Static"},
    {IDC_SHOW_LEVEL, K::Label, 220, 35, 105, 8, "Static"},
    {IDC_SHOW_CHANNEL_FREQ, K::Label, 220, 53, 105, 8, "Static"},
    {IDC_SHOW_PAN, K::Label, 220, 70, 105, 8, "Static"},
    {-1, K::Label, 26, 94, 68, 8, "Изменение частоты"},
    {IDC_CHANGE_MODE, K::List, 100, 91, 87, 65, ""},
    {IDC_CYCLIC, K::CheckBox, 198, 92, 57, 10, "Циклически"},
    {-1, K::Label, 47, 146, 47, 8, "За время, сек"},
    {-1, K::Label, 42, 112, 52, 8, "Частота от, Гц"},
    {IDC_FREQ_FROM, K::Edit, 100, 110, 87, 14, ""},
    {-1, K::Label, 42, 128, 52, 8, "Частота до, Гц"},
    {IDC_FREQ_TO, K::Edit, 100, 126, 87, 14, ""},
    {IDC_DURATION, K::Edit, 100, 144, 87, 14, ""},
    {IDC_DIPS, K::CenterCheckBox, 14, 176, 95, 10, "Генерировать провалы"},
    {-1, K::Label, 132, 174, 48, 8, "До уровня, %"},
    {IDC_DIP_LEVEL, K::EditableList, 203, 171, 87, 66, ""},
    {-1, K::Label, 115, 189, 66, 8, "С шагом частот, Гц"},
    {IDC_DIP_SPACING, K::EditableList, 203, 187, 87, 66, ""},
    {-1, K::Label, 116, 206, 85, 8, "Область провала +/-, Гц"},
    {IDC_DIP_WIDTH, K::EditableList, 203, 204, 87, 66, ""},
    {-1, K::GroupBox, 8, 235, 181, 56, "Ступеньки с шагом"},
    {IDC_STEP_BY_TIME, K::Radio, 15, 252, 56, 10, "Времени, мс"},
    {IDC_STEP_BY_FREQ, K::Radio, 16, 269, 58, 10, "Частоты, Гц"},
    {IDC_STEP_TIME, K::Edit, 81, 252, 61, 14, ""},
    {IDC_STEP_FREQ, K::Edit, 81, 269, 61, 14, ""},
    {IDC_SHOW_RATE, K::RightLabel, 220, 112, 105, 32, "Static"},
    {-1, K::GroupBox, 7, 161, 318, 66, "Провалы при плавном изменении частоты"},
}};

// The template keeps a view of kToneControls, so that array must have static storage. Its size is
// spelled out: one row too many fails to compile, but one too few would leave a zeroed row whose
// text is null.
constexpr DialogTemplate kToneDialog{IDD_TONE_DIALOG, "Quorvel", 332, 334, kToneControls};

// ControlStates carries the chosen position of this list, not its text, so moving an entry changes
// which waveform a selection stands for.
constexpr std::array<const char*, 7> kWaveforms{
    "Синусоидальная", "Прямоугольная", "Пилообразная", "Треугольная", "Белый шум",
    "Розовый шум", "Коричневый шум"};
constexpr std::array<const char*, 5> kLevels{"100.0", "80.0", "50.0", "25.0", "0.0"};
// Ascending, unlike kLevels, so the same position means another level: the initial choice 1 is
// 25.0 here but would be 80.0 there.
constexpr std::array<const char*, 5> kDipLevels{"0.0", "25.0", "50.0", "80.0", "100.0"};
constexpr std::array<const char*, 3> kSampleRates{"44100", "22050", "11025"};
// Written with a point because readNumber knows no other separator: "0,5" would read as 0.
constexpr std::array<const char*, 5> kPans{"0", "0.5", "1.0", "-0.5", "-1.0"};
// As with the waveforms, the position is what gets read, so a new mode belongs at the end.
constexpr std::array<const char*, 5> kModes{"Плавное", "Ступенчатое", "Без изменения",
                                            "Логарифмическое", "По третям октавы"};
constexpr std::array<const char*, 1> kDipSpacings{"4000"};
constexpr std::array<const char*, 1> kDipWidths{"400"};

using C = InitialContent;
// Stores a view of `list`, not a copy, so callers must pass an array that outlives the entry, as
// the namespace constants above do. `selected` counts from 0.
constexpr C items(int id, std::span<const char* const> list, int selected) {
    return {id, C::Kind::Items, list, selected, "", false};
}
// The empty span and -1 mean no items and no selection, so the list fields stay neutral in a text
// entry.
constexpr C text(int id, const char* value) { return {id, C::Kind::Text, {}, -1, value, false}; }
constexpr C check(int id, bool value) { return {id, C::Kind::Check, {}, -1, "", value}; }

// IDC_STEP_BY_FREQ is left as the radio group leaves it: clear once its partner is set.
constexpr std::array<InitialContent, 21> kToneContents{{
    items(IDC_WAVEFORM, kWaveforms, 0),
    items(IDC_LEVEL, kLevels, 0),
    items(IDC_DIP_LEVEL, kDipLevels, 1),
    items(IDC_SAMPLE_RATE, kSampleRates, 0),
    items(IDC_PAN, kPans, 0),
    text(IDC_SHOW_WAVEFORM, ""),
    text(IDC_SHOW_LEVEL, ""),
    text(IDC_SHOW_CHANNEL_FREQ, ""),
    text(IDC_SHOW_PAN, ""),
    text(IDC_SHOW_RATE, ""),
    items(IDC_CHANGE_MODE, kModes, 0),
    check(IDC_CYCLIC, true),
    text(IDC_FREQ_FROM, "1.0"),
    text(IDC_FREQ_TO, "22000"),
    text(IDC_DURATION, "10.0"),
    check(IDC_DIPS, false),
    items(IDC_DIP_SPACING, kDipSpacings, 0),
    items(IDC_DIP_WIDTH, kDipWidths, 0),
    check(IDC_STEP_BY_TIME, true),
    text(IDC_STEP_TIME, "200"),
    text(IDC_STEP_FREQ, "2000"),
}};

}  // namespace

const DialogTemplate& toneDialogTemplate() { return kToneDialog; }

std::span<const InitialContent> toneInitialContents() { return kToneContents; }

}  // namespace quorvel::res
