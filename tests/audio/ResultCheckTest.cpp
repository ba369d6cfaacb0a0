#include "audio/ResultCheck.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

#include "audio/ErrorStrings.h"
#include "tests/audio/RecordingSink.h"
#include "tests/support/TestPlatform.h"

namespace quorvel {
namespace {

using test::BoxKind;
using test::RecordingSink;

TEST(CheckAudioResult, OkShowsNothingAndReturns) {
    RecordingSink sink;
    EXPECT_NO_THROW(checkAudioResult(FMOD_OK, sink));
    EXPECT_TRUE(sink.boxes.empty());
}

struct FailureCase {
    FMOD_RESULT code;
    const char* expected;
};

constexpr FailureCase kFailureCases[] = {
    // A listed text: its own trailing blank, then the line feed.
    {36, "FMOD error! (36) Not enough memory or resources. \n"},
    {51, "FMOD error! (51) Error initializing output device. \n"},
    {1, "FMOD error! (1) Tried to call lock a second time before unlock was called. \n"},
    // Outside the table: no blank before the line feed; the sign is kept.
    {-1, "FMOD error! (-1) Unknown error.\n"},
    {68, "FMOD error! (68) Unknown error.\n"},
    {INT_MIN, "FMOD error! (-2147483648) Unknown error.\n"},
    {INT_MAX, "FMOD error! (2147483647) Unknown error.\n"},
};

TEST(CheckAudioResult, FailureShowsOneErrorBoxThenThrows) {
    for (const auto& failure : kFailureCases) {
        SCOPED_TRACE("code " + std::to_string(failure.code));
        RecordingSink sink;
        try {
            checkAudioResult(failure.code, sink);
            ADD_FAILURE() << "no exception";
        } catch (const AudioFailure& thrown) {
            EXPECT_EQ(thrown.value(), 1);
        }
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].kind, BoxKind::AudioError);
        EXPECT_EQ(sink.boxes[0].text, failure.expected);
    }
}

TEST(CheckAudioResult, ErrorBoxCaptionIsTheRussianWordInUtf8) {
    EXPECT_STREQ(kAudioErrorCaption, "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0");
}

TEST(CheckAudioResult, EveryTableCodeIsFormattedWithItsText) {
    for (FMOD_RESULT code = 1; code <= 67; ++code) {
        EXPECT_EQ(formatAudioError(code),
                  "FMOD error! (" + std::to_string(code) + ") " + FMOD_ErrorString(code) + "\n");
    }
}

TEST(CheckAudioResult, TextDoesNotDependOnTheLocale) {
    // A locale that groups digits must not reach the number: the C library's, and the
    // C++ library's global one where that library knows the locale (MinGW's knows only
    // "C").
    const char* name = testsupport::useRussianLocale();
    if (name == nullptr) {
        GTEST_SKIP() << "no Russian locale is installed on this machine";
    }
    std::locale previous;
    try {
        previous = std::locale::global(std::locale(name));
    } catch (const std::runtime_error&) {
        // This C++ library has no such locale: the C library's alone is tested.
    }
    const std::string text = formatAudioError(INT_MIN);
    const std::string grouped = formatAudioError(-12345);
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");

    EXPECT_EQ(text, "FMOD error! (-2147483648) Unknown error.\n");
    EXPECT_EQ(grouped, "FMOD error! (-12345) Unknown error.\n");
}

}  // namespace
}  // namespace quorvel
