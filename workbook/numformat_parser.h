#pragma once
// Parses a number-format string into sections of tokens and classifies each section. The parser never
// throws: it stops at the first problem with a non-zero Status() and keeps what it parsed so far.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/format_settings.h"
#include "workbook/numformat.h"

// Parser status codes.
enum TsNumFormatParserStatus : int {
    psOK = 0,
    psErrNoValidColorIndex = 1,       // "[ColorX]" where X is not an integer
    psErrNoValidBracketContent = 3,   // unknown bracket text, bad condition, unclosed bracket
    psErrMixedDateTimeAndNumber = 7,  // date/time elements mixed with %, E, currency or fraction
    psErrQuoteNotClosed = 8,
    psErrMultipleCurrencySymbols = 9,
    psErrMultipleFracSymbols = 10,
    psErrMultipleExpChars = 11,
    psErrGeneralExpected = 12
};

class TsNumFormatParser {
public:
    TsNumFormatParser(const std::string& formatString, const TFormatSettings& settings);

    int Status() const { return FStatus; }
    const TsNumFormatSections& Sections() const { return FSections; }
    TsNumFormatSections TakeSections() { return std::move(FSections); }

    bool IsDateTimeFormat() const;  // some section has skDate or skTime
    TsNumberFormat NumFormat() const;

private:
    // expandSystem: a section marked as the system long date or time without date/time elements of its
    // own gets the settings' long date or long time (off while parsing those settings strings).
    TsNumFormatParser(const std::string& formatString, const TFormatSettings& settings, bool expandSystem);

    std::string FStr;
    bool FExpandSystem = true;
    size_t FPos = 0;
    TFormatSettings FSettings;
    TsNumFormatSections FSections;
    int FStatus = psOK;
    // Indexes of the current section's integer-digit elements not yet taken as a numerator, and of its
    // last hour element: a slash or an AM/PM marker finds its element without searching back.
    std::vector<size_t> FIntElements;
    size_t FLastHour = SIZE_MAX;

    unsigned char Cur() const;
    unsigned char Peek(size_t ahead) const;
    void Next() { ++FPos; }
    // Steps over the characters equal to c that follow the current one; returns how many.
    int32_t CountFollowing(unsigned char c);
    // The length of the run of c starting at the current character, leaving the position on its last.
    int32_t CountRun(unsigned char c) { return 1 + CountFollowing(c); }
    void Back() { if (FPos > 0) --FPos; }
    bool AtEnd() const { return FPos >= FStr.size(); }

    TsNumFormatSection& Section() { return FSections.back(); }
    void AddElement(TsNumFormatToken token, int32_t intValue, const std::string& text = {}, double f = 0.0);
    void AddText(TsNumFormatToken token, const std::string& text) { AddElement(token, 0, text); }
    void NewSection();

    // Hands the characters from the current one on to `step` until the end, an error, or a step that
    // answers false. A step leaves the position on the last byte it consumed (on the one before its
    // character when it hands that character back).
    template <class Step>
    void Walk(Step step);
    // The bytes from the current one up to the first of `stops`, leaving the position on that byte
    // (or at the end when there is none).
    std::string TakeUntil(std::string_view stops);
    void Parse();
    void ScanGeneral();
    void ScanNumber();
    void ScanDateTime();
    void ScanBrackets();
    void ScanCondition();
    void ScanCurrency();
    void ScanAmPm();
    void ScanQuotedText();
    void ScanGeneralWord();
    void ScanColor(const std::string& text);
    std::string Utf8CharAt(size_t pos) const;
    // Adds the whole UTF-8 character at the position as an element and leaves the position on its last byte.
    void AddCharAt(TsNumFormatToken token);

    void CheckSections();
    void CheckSection(int index);
    void ExpandSystemDateTime(TsNumFormatSection& section);
    void ResolveMonthMinute(TsNumFormatSection& section);
    void ClassifyDateTime(TsNumFormatSection& section);
    void ClassifyNumber(TsNumFormatSection& section);
};
