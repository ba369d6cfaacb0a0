/*
 * Checks the texts that FMOD_ErrorString returns for codes inside and outside its table of 0 to
 * 67. A short list pins some texts word for word; the loops then cover the whole table for form
 * and uniqueness, so a missing or copied entry shows up even if its wording is not listed. The
 * tests share no state and can run in any order.
 */
#include "audio/ErrorStrings.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

namespace quorvel {
namespace {

struct KnownText {
    FMOD_RESULT code;
    const char* text;
};

// The texts that users and other documents already know word for word.
constexpr KnownText kKnownTexts[] = {
    {0, "No errors."},
    {1, "Tried to call lock a second time before unlock was called. "},
    {29, "FMOD was not initialized correctly to support this function. "},
    {32, "An invalid object handle was used. "},
    {33, "An invalid parameter was passed to this function. "},
    {36, "Not enough memory or resources. "},
    {47, "Error initializing output device, but more specifically, the output device is already in use and cannot be reused. "},
    {51, "Error initializing output device. "},
    {56, "A requested output, dsp unit type or codec was not available. "},
    {66, "An error caused by System::update occured. "},
    {67, "The version number of this file format is not supported. "},
};

TEST(ErrorStrings, KnownCodesGiveTheirExactTexts) {
    for (const auto& known : kKnownTexts) {
        EXPECT_STREQ(FMOD_ErrorString(known.code), known.text) << "code " << known.code;
    }
}

// Code 0 is left out because its text, "No errors.", has no trailing blank.
TEST(ErrorStrings, EveryCodeFromOneTo67IsOneAsciiLineEndingInOneBlank) {
    for (FMOD_RESULT code = 1; code <= 67; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        const char* raw = FMOD_ErrorString(code);
        ASSERT_NE(raw, nullptr);
        const std::string text = raw;
        // Asserted, because the index size() - 2 below would wrap around on a shorter text.
        ASSERT_GE(text.size(), 3u);
        EXPECT_LE(text.size(), 186u);
        EXPECT_EQ(text.back(), ' ');
        EXPECT_NE(text[text.size() - 2], ' ');
        EXPECT_NE(text, "Unknown error.");
        for (char c : text) {
            // A line feed fails the lower bound. A non-ASCII byte fails whether char is signed or
            // not, and the casts print it as a positive number, 208 for 0xD0.
            EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << "character " << static_cast<int>(static_cast<unsigned char>(c));
        }
    }
}

TEST(ErrorStrings, EveryCodeFromZeroTo67HasItsOwnText) {
    std::set<std::string> seen;
    for (FMOD_RESULT code = 0; code <= 67; ++code) {
        // The insert reports false when an earlier code already gave the same text.
        EXPECT_TRUE(seen.insert(FMOD_ErrorString(code)).second) << "code " << code << " repeats a text";
    }
}

TEST(ErrorStrings, CodesTheEngineNamesHaveTextsOfTheirMeaning) {
    // Codes 15, 19, 30 and 48 are ours to word; they must speak of what the engine means.
    EXPECT_NE(std::string(FMOD_ErrorString(FMOD_ERR_CHANNEL_ALLOC)).find("channel"), std::string::npos);
    EXPECT_NE(std::string(FMOD_ErrorString(FMOD_ERR_FILE_BAD)).find("WAV file"), std::string::npos);
    EXPECT_NE(std::string(FMOD_ErrorString(FMOD_ERR_INITIALIZED)).find("before System::init"), std::string::npos);
    EXPECT_NE(std::string(FMOD_ErrorString(FMOD_ERR_OUTPUT_CREATEBUFFER)).find("buffers"), std::string::npos);
}

TEST(ErrorStrings, ValuesOutsideTheTableAreUnknown) {
    // -1 and 68 are the nearest values on either side of the table, and the INT limits are the
    // farthest.
    for (FMOD_RESULT code : {-1, -2, 68, 69, 1000, INT_MIN, INT_MAX}) {
        EXPECT_STREQ(FMOD_ErrorString(code), "Unknown error.") << "code " << code;
    }
}

}  // namespace
}  // namespace quorvel
