#include "workbook/numformat_parser.h"

TsNumFormatParser::TsNumFormatParser(const std::string& formatString, const TFormatSettings& settings)
    : FStr(formatString), FSettings(settings)
{
    FSections.emplace_back();
    TsNumFormatElement el;
    el.Token = ntGeneral;
    FSections.back().Elements.push_back(el);
}

bool TsNumFormatParser::IsDateTimeFormat() const
{
    for (const auto& s : FSections)
        if (s.Kind & (skDate | skTime)) return true;
    return false;
}

bool TsNumFormatParser::IsTimeFormat() const
{
    for (const auto& s : FSections)
        if (s.Kind & skTime) return true;
    return false;
}

TsNumberFormat TsNumFormatParser::NumFormat() const { return SectionsNumFormat(FSections); }

bool IsDateTimeFormat(const std::string& formatString)
{
    TsNumFormatParser parser(formatString, DefaultFormatSettings());
    return parser.IsDateTimeFormat();
}
