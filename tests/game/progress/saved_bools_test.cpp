/*
 * Tests how boolean arrays become preference text: Base64 at the bottom, then the array format,
 * then reading and writing through the preferences with errors logged. Good values are checked in
 * both directions, and damaged ones are built byte by byte to reach a particular fault. The
 * decoding functions report a fault to the caller, whereas read turns it into an empty array and a
 * log line and leaves the stored text alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prefs/preferences.h"
#include "game/progress/base64.h"
#include "game/progress/saved_bools.h"
#include "tests/core/recorder.h"

namespace viza::test {
namespace {

std::vector<bool> bools(std::initializer_list<int> bits) {
    std::vector<bool> out;
    for (int b : bits) {
        out.push_back(b != 0);
    }
    return out;
}

// Needs n of at least 1, because element 0 is written without a check.
std::vector<bool> only_first(std::size_t n) {
    std::vector<bool> out(n, false);
    out[0] = true;
    return out;
}

// Takes bytes as ints so that values above 127 can be written plainly; the cast keeps their bit
// pattern. Zero bytes are kept too, since they are appended one by one.
std::string b64(std::initializer_list<int> bytes) {
    std::string raw;
    for (int b : bytes) {
        raw += static_cast<char>(b);
    }
    return base64_encode(raw);
}

TEST(Base64, MatchesThePublishedVectorsBothWays) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, text] : vectors) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64_encode(plain), text);
        // Comparing with an optional keeps a decoded empty string apart from a refusal.
        EXPECT_EQ(base64_decode(text), std::optional<std::string>(plain));
    }
    // The explicit length of 3 keeps the final zero byte, where a plain C string would end. These
    // bytes also bring out both '+' and '/'.
    EXPECT_EQ(base64_encode(std::string("\xFB\xFF\x00", 3)), "+/8A");
}

// The inputs cover wrong lengths, misplaced or surplus padding, whitespace, the URL-safe
// characters and bytes outside ASCII. "Zh==" and "Zm9=" look well formed, but their unused low
// bits are not zero, so accepting them would give one value several spellings.
TEST(Base64, RefusesEverythingThatIsNotCanonical) {
    for (const char* bad : {"A", "AB", "ABC", "AB=A", "A===", "====", "Zg=", "Zg==Zg==", "Zm9v\n",
                            " Zm9v", "Zm-v", "Zm_v", "Zh==", "Zm9=", "Zm8=====", "Z\xC3\xA9="}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(base64_decode(bad), std::nullopt);
    }
}

TEST(SavedBools, TheWorkedExamplesAreStoredAsPublished) {
    struct Case {
        std::vector<bool> values;
        const char* text;
    };
    const Case cases[] = {
        {only_first(12), "AgwAAAABAA=="},
        {only_first(9), "AgkAAAABAA=="},
        {only_first(4), "AgQAAAAB"},
        {bools({1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}), "AgwAAAAFCA=="},
        {std::vector<bool>(9, true), "AgkAAAD/AQ=="},
        {{}, "AgAAAAA="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(saved_bools::encode(c.values), c.text);
        EXPECT_EQ(saved_bools::decode(c.text), c.values);
    }
}

// The layout is a leading 2, four count bytes with the lowest first, then the values packed eight
// to a byte. The count decides the length of the result. In the last case the count bytes 0, 0, 1,
// 0 make 1 x 65536.
TEST(SavedBools, CountAndStoredBitsMayDisagree) {
    // Twelve claimed, eight stored: the missing four are false.
    EXPECT_EQ(saved_bools::decode(b64({2, 12, 0, 0, 0, 0xFF})),
              bools({1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    // Four claimed, sixteen stored: the surplus bits are dropped.
    EXPECT_EQ(saved_bools::decode(b64({2, 4, 0, 0, 0, 0xFF, 0xFF})), bools({1, 1, 1, 1}));
    // The largest count allowed, with no bits at all, still reads.
    const auto big = saved_bools::decode(b64({2, 0x00, 0x00, 0x01, 0x00}));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), 65536u);
}

// A leading byte other than 2 gives not_bool_array when the rest of the header is there. A short
// header, a negative count or one above 65536 gives corrupt, and so does text that is not Base64.
TEST(SavedBools, FaultsAreToldApart) {
    using saved_bools::Fault;
    const std::pair<std::string, Fault> cases[] = {
        {"", Fault::corrupt},
        {"not base64!", Fault::corrupt},
        {b64({2, 12, 0}), Fault::corrupt},
        {b64({2, 12, 0, 0}), Fault::corrupt},
        {b64({2, 0xFF, 0xFF, 0xFF, 0xFF, 1}), Fault::corrupt},  // -1
        {b64({2, 0x00, 0x00, 0x00, 0x80, 1}), Fault::corrupt},  // INT32_MIN
        {b64({2, 0xFF, 0xFF, 0xFF, 0x7F, 1}), Fault::corrupt},  // INT32_MAX, nothing allocated
        {b64({2, 0x01, 0x00, 0x01, 0x00}), Fault::corrupt},     // max_count + 1
        {b64({1, 12, 0, 0, 0, 1, 0}), Fault::not_bool_array},
        {b64({0, 0, 0, 0, 0}), Fault::not_bool_array},
    };
    for (const auto& [text, fault] : cases) {
        SCOPED_TRACE(text);
        const saved_bools::Decoded d = saved_bools::decode_checked(text);
        EXPECT_EQ(d.fault, fault);
        EXPECT_TRUE(d.values.empty());
        // The plain decode drops the reason and returns no value, which differs from the empty
        // array it returns for a valid count of 0.
        EXPECT_EQ(saved_bools::decode(text), std::nullopt);
    }
}

TEST(SavedBools, EveryLengthUpToAHundredSurvivesTheStore) {
    TestEngine t;
    Preferences& prefs = Preferences::of(t.engine);
    // Running from 0 to 100 passes through all the ways the last byte can be filled, including
    // exactly full and no byte at all.
    for (std::size_t n = 0; n <= 100; ++n) {
        SCOPED_TRACE(n);
        std::vector<bool> values(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Sets every third value and shifts the start with n, so neighbouring lengths differ
            // in pattern. For n = 4 the sums 4, 11, 18 and 25 leave only i = 2 true.
            values[i] = (i * 7 + n) % 3 == 0;
        }
        EXPECT_TRUE(saved_bools::write(prefs, "accessoryBools", values));
        EXPECT_EQ(saved_bools::read(prefs, t.engine.log(), "accessoryBools"), values);
    }
    // An empty array and a failed read both come back empty, so the error count is what proves
    // that length 0 was really read.
    EXPECT_EQ(t.log.errors(), 0);
}

TEST(SavedBools, FaultyValuesReadEmptyWithTheirLogLineAndStayStored) {
    TestEngine t;
    Preferences& prefs = Preferences::of(t.engine);
    Log& log = t.engine.log();

    EXPECT_TRUE(saved_bools::read(prefs, log, "glassesBools").empty());  // absent: silent
    EXPECT_EQ(prefs.get_int("SavedCoins"), 0);
    EXPECT_TRUE(t.log.lines().empty());

    const std::pair<std::string, std::string> cases[] = {
        {b64({2, 12, 0}), "Corrupt preference file for accessoryBools"},
        {"AgwAAAABAA=", "Corrupt preference file for accessoryBools"},
        {b64({2, 0xF4, 0xFF, 0xFF, 0xFF, 1}), "Corrupt preference file for accessoryBools"},
        {b64({1, 12, 0, 0, 0, 1, 0}), "accessoryBools is not a boolean array"},
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(text);
        // Cleared for each case, so the single line expected below belongs to this read.
        t.log.clear();
        prefs.set_string("accessoryBools", text);
        EXPECT_TRUE(saved_bools::read(prefs, log, "accessoryBools").empty());
        ASSERT_EQ(t.log.lines().size(), 1u);
        EXPECT_EQ(t.log.lines()[0].level, LogLevel::error);
        EXPECT_EQ(t.log.lines()[0].text, line);
        // Reading reports the damage but does not replace the text; mending is left to the caller.
        EXPECT_EQ(prefs.get_string("accessoryBools"), text);
    }

    t.log.clear();
    // A number stored under the key is treated like damaged text, not like an absent key, which
    // would be silent.
    prefs.set_int("uniforBools", 7);
    EXPECT_TRUE(saved_bools::read(prefs, log, "uniforBools").empty());
    EXPECT_TRUE(t.log.contains("Corrupt preference file for uniforBools"));
}

}  // namespace
}  // namespace viza::test
