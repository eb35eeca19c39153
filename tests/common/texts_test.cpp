/*
 * Tests the text helpers. They round doubles by their decimal value, complete decimals, pad,
 * handle blanks, cut trailing letter runs, check the characters of mandate references, digits and
 * letters, quote CSV fields, guard spreadsheet formulas and transliterate into narrower character
 * sets. The checks return CheckedText with the cleaned text, an ok flag and the refused
 * characters. transliterate takes a predicate for what the target set holds plus a substitute
 * character, and reports what it changed and how often.
 */
#include "common/texts.h"
#include "common/transliteration.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace plvx;

namespace {

TEST(RoundToDecimals, RoundsTheDecimalReadingHalvesAwayFromZero) {
    // 2.675, 1.005 and 1.115 lie just below the half in binary; the decimal reading decides.
    EXPECT_DOUBLE_EQ(roundToDecimals(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(roundToDecimals(1.005, 2), 1.01);
    EXPECT_DOUBLE_EQ(roundToDecimals(1.115, 2), 1.12);
    EXPECT_DOUBLE_EQ(roundToDecimals(-2.675, 2), -2.68);
    EXPECT_DOUBLE_EQ(roundToDecimals(0.125, 2), 0.13);
    // 0.1 + 0.2 is slightly above 0.3 in binary and still rounds to 0.3.
    EXPECT_DOUBLE_EQ(roundToDecimals(0.1 + 0.2, 1), 0.3);
    EXPECT_DOUBLE_EQ(roundToDecimals(1234.5, 0), 1235.0);
    // 0.0049 is below half a cent, so it goes to zero.
    EXPECT_DOUBLE_EQ(roundToDecimals(0.0049, 2), 0.0);
    EXPECT_DOUBLE_EQ(roundToDecimals(0.5, 0), 1.0);
    // Asking for more decimals than the value has leaves it unchanged, and very large values also
    // pass through.
    EXPECT_DOUBLE_EQ(roundToDecimals(12.3, 4), 12.3);
    EXPECT_DOUBLE_EQ(roundToDecimals(1e20, 2), 1e20);
    EXPECT_DOUBLE_EQ(roundToDecimals(0.0, 2), 0.0);
}

using StringCase = std::pair<const char*, const char*>;

// Completion only fills up to two decimals and never cuts: 12,345 stays as it is.
TEST(DecimalCompletion, CompletesToTwoDecimals) {
    for (const auto& [in, out] : {StringCase{"12", "12,00"}, StringCase{"12,5", "12,50"}, StringCase{"12,50", "12,50"},
                                  StringCase{"12,345", "12,345"}, StringCase{"-3", "-3,00"}, StringCase{"0,1", "0,10"}})
        EXPECT_EQ(decimalCompletion(in), out) << in;
}

// Shows two to four decimals with no thousands dots. 12,3456 DM keeps four decimals, and -5,00
// drops zeros only down to two.
TEST(CurrencyText, AmountWithUpToFourDecimalsAtLeastTwoAndUnit) {
    EXPECT_EQ(currencyText(Money::fromCents(123450), "€"), "1234,50 €");
    EXPECT_EQ(currencyText(Money::fromCents(1200), "DM"), "12,00 DM");
    EXPECT_EQ(currencyText(Money::fromUnits(123456), "DM"), "12,3456 DM");
    EXPECT_EQ(currencyText(Money::fromUnits(-50000), "€"), "-5,00 €");
    EXPECT_EQ(currencyText(Money::fromUnits(-5), "€"), "-0,0005 €");
    EXPECT_EQ(currencyText(Money(), "€"), "0,00 €");
}

TEST(Padding, RightLeftAndZero) {
    EXPECT_EQ(padRight("abc", 5), "abc  ");
    // padRight also cuts longer text to the width.
    EXPECT_EQ(padRight("abcdef", 4), "abcd");
    EXPECT_EQ(padRight("", 2), "  ");

    EXPECT_EQ(padLeft("12", "0", 5), "00012");
    EXPECT_EQ(padLeft("123456", "0", 3), "123456");
    EXPECT_EQ(padLeft("12", "ab", 5), "abab12");  // whole fillers: may overshoot
    EXPECT_EQ(padLeft("12", "", 5), "12");        // nothing to fill with

    // zeroPad yields width plus one characters, so 123 at width 10 becomes eleven digits. Longer
    // input is kept whole, and empty input at width 2 gives 000.
    const QString padded = zeroPad("123", 10);
    EXPECT_EQ(padded, "00000000123");
    EXPECT_EQ(padded.size(), 11);
    EXPECT_EQ(zeroPad("12345678901", 10), "12345678901");
    EXPECT_EQ(zeroPad("123456789012", 10), "123456789012");
    EXPECT_EQ(zeroPad("", 2), "000");
}

TEST(Blanks, RemoveSuffixAndEmpty) {
    EXPECT_EQ(removeBlanks(" 1 2  3 "), "123");

    // A blank is added when the last character's code is below 65 ('A'), so digits, '-' and '@'
    // get one and letters do not. Empty text stays empty.
    EXPECT_EQ(numberSuffixBlank("12"), "12 ");
    EXPECT_EQ(numberSuffixBlank("12-"), "12- ");
    EXPECT_EQ(numberSuffixBlank("12@"), "12@ ");  // "@" is 64, just below "A"
    EXPECT_EQ(numberSuffixBlank("12A"), "12A");
    EXPECT_EQ(numberSuffixBlank("12a"), "12a");
    EXPECT_EQ(numberSuffixBlank(""), "");

    // Only all-blank text becomes empty; other text keeps its blanks.
    EXPECT_EQ(blankToEmpty("   "), "");
    EXPECT_EQ(blankToEmpty(" a "), " a ");
    EXPECT_EQ(blankToEmpty(""), "");
}

// Trailing blanks are dropped first. If the text then ends in a run of characters coded above 64,
// only the first of that run is kept: 12AB gives 12A, and 7ab_ gives 7a ('_' is 95). 12A3 and 12@A
// end in no such run, or in a run of one, and stay.
TEST(TrailingRun, CutsTheTrailingRunAboveCode64ToItsFirstCharacter) {
    for (const auto& [in, out] : {StringCase{"12AB", "12A"}, StringCase{"12AB  ", "12A"}, StringCase{"ABC", "A"},
                                  StringCase{"12 ", "12"}, StringCase{"12", "12"}, StringCase{"12A3", "12A3"},
                                  StringCase{"12a", "12a"}, StringCase{"7ab_", "7a"}, StringCase{"12@A", "12@A"},
                                  StringCase{"  ", ""}, StringCase{"", ""}})
        EXPECT_EQ(trailingRun(in), out) << in;
}

// The input, the expected cleaned text, the ok flag and the expected list of refused characters.
struct CheckCase {
    const char* input;
    const char* text;
    bool ok;
    const char* offending;
};

void expectCheck(const CheckedText& r, const CheckCase& c) {
    EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.input;
    EXPECT_EQ(r.ok, c.ok) << c.input;
    EXPECT_EQ(r.offending, QString::fromUtf8(c.offending)) << c.input;
}

TEST(MandateCharacters, ReplacesAndReportsEverythingOutsideTheAllowedSet) {
    for (const CheckCase& c : {
             // Letters, digits and - / : . , + pass. Each refused character becomes a blank and is
             // listed once in offending, separated by blanks. The result is trimmed, so #? gives
             // an empty text. Blank-only input is ok and empty.
             CheckCase{"PLV70-12/2022:a.b,c+d", "PLV70-12/2022:a.b,c+d", true, ""},
             CheckCase{"AB#C$1", "AB C 1", false, "# $"},
             CheckCase{"Müller_1", "M ller 1", false, "ü _"},
             CheckCase{"#?", "", false, "# ?"},
             CheckCase{"   ", "", true, ""},
             CheckCase{"", "", true, ""},
         })
        expectCheck(mandateCharacters(QString::fromUtf8(c.input)), c);
}

TEST(DigitsAndLettersOnly, BlankFromTheFirstRefusedCharacterOn) {
    for (const CheckCase& c : {
             // The text keeps its length up to the first refused character, including a blank, and
             // blanks the rest: 12a45 gives "12   ". An all-blank result becomes empty. offending
             // stays empty here.
             CheckCase{"0123456789", "0123456789", true, ""},
             CheckCase{"12a45", "12   ", false, ""},
             CheckCase{"12 3", "12  ", false, ""},
             CheckCase{"x12", "", false, ""},
             CheckCase{"   ", "", true, ""},
             CheckCase{"", "", true, ""},
         })
        expectCheck(digitsOnly(QString::fromUtf8(c.input)), c);

    for (const CheckCase& c : {
             // Only the letters A–Z and a–z pass, so ß and Ä are refused.
             CheckCase{"AbcXyz", "AbcXyz", true, ""},
             CheckCase{"Ab1cd", "Ab   ", false, ""},
             CheckCase{"Straße", "Stra  ", false, ""},
             CheckCase{"Änne", "", false, ""},
             CheckCase{"  ", "", true, ""},
         })
        expectCheck(lettersOnly(QString::fromUtf8(c.input)), c);
}

// A field is quoted only when it holds a semicolon, a line break or a quote. Quotes inside it are
// doubled.
TEST(Texts, SemicolonFieldsAreQuotedOnlyWhenTheyMustBe) {
    const std::pair<const char*, const char*> cases[] = {
        {"Müller", "Müller"},
        {"Erika;Marie", "\"Erika;Marie\""},
        {"Zeile 1\nZeile 2", "\"Zeile 1\nZeile 2\""},
        {"Der \"Alte\"", "\"Der \"\"Alte\"\"\""},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(semicolonField(QString::fromUtf8(text)), QString::fromUtf8(field));
}

// What a spreadsheet would run as a formula shows as text; numbers and telephone numbers stay.
TEST(Texts, SpreadsheetTextGuardsFormulasButNotNumbers) {
    // A leading =, +, -, @, tab or CR gets an apostrophe in front. Text that reads as a number or
    // a telephone number, such as -3,50 or +49 (30) 1234-5, stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+SUM(1;2)", "'+SUM(1;2)"},
        {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
        {"@Anna", "'@Anna"},
        {"\tWert", "'\tWert"},
        {"\rWert", "'\rWert"},
        {"=1+1", "'=1+1"},
        {"-3,50 ", "-3,50 "},
        {"+49 (30) 1234-5", "+49 (30) 1234-5"},
        {"Anna=Bert", "Anna=Bert"},
        {"", ""},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(spreadsheetText(QString::fromUtf8(text)), QString::fromUtf8(field)) << text;
}

// Characters a narrower set lacks become their base letters, else the substitute; both counted.
TEST(Texts, TransliterationToBaseLetters) {
    // The target set here is the 16-bit characters that Windows-1252 holds.
    const auto cp1252 = [](char32_t c) { return c <= 0xFFFF && inWindows1252(QChar(c)); };
    struct Case {
        const char* in;
        const char* out;
        int transliterated, substituted;
    };
    for (const Case& c : {Case{"Ayşe Øre", "Ayse Øre", 1, 0},  // ø is in Windows-1252
                          Case{"Łukasz Đorđević", "Lukasz Dordevic", 4, 0},
                          Case{"Yıldız ﬁ", "Yildiz fi", 3, 0},
                          Case{"李 😀 x", "? ? x", 0, 2},  // one "?" for a character beyond 16 bits
                          Case{"Müller €", "Müller €", 0, 0}}) {
        // transliterated counts characters given a base letter, and substituted counts those that
        // have none. Ł, Đ, đ and ć make 4, and ı, ı and the ﬁ ligature make 3 even though ﬁ
        // becomes two letters.
        const Transliteration t = transliterate(QString::fromUtf8(c.in), cp1252, u'?');
        EXPECT_EQ(t.text, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(t.transliterated, c.transliterated) << c.in;
        EXPECT_EQ(t.substituted, c.substituted) << c.in;
    }
    // Here the target set is ASCII with a null substitute. changes lists each replacement as "from
    // → to" in order of appearance, and typographic quotes become straight quotes.
    const Transliteration ascii = transliterate(QStringLiteral("Ćma ęą „x“"), [](char32_t c) { return c < 0x80; }, QChar());
    EXPECT_EQ(ascii.text, QStringLiteral("Cma ea \"x\""));
    EXPECT_EQ(ascii.changes, (QStringList{"Ć → C", "ę → e", "ą → a", "„ → \"", "“ → \""}));
}

}  // namespace
