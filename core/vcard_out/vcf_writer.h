#pragma once
// Cards from a table: one card (contacts/card.h) per data row, its properties taken from the mapping,
// written in the version the options name (core/vcard_out/vcard_version.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/card.h"
#include "contacts/cell_values.h"
#include "core/records.h"

// Loads the whole table of `inputPath` (CSV, or a workbook sheet) and writes one card per data row
// to `outputPath`. Raises "В исходной таблице нет данных для конвертации" when there is no data row
// and "Не задан маппинг полей для экспорта в VCF" when the mapping is empty, before any output.
// The mapping is options.MapItems, or, when mapRule is given, its answer for the headers a
// preview of the file shows (see ConvertFileWithMapRule). A row of white space alone is no card;
// rows below the last contact that read as a report's footer (TVcfCardWriter::IsFooterRow) are
// left out and named in a warning. Returns the warnings of the read and of the writing (footer
// rows left out, telephone numbers left as they were). The options' card choices (version, one file
// per contact, international numbers) are applied by TCardSink (core/vcard_out/card_files.h).
TStringArray WriteVcfFile(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options,
                          const TVcfMapRule& mapRule = TVcfMapRule());
// WriteVcfFile of a table already read (the rows of several inputs joined), the mapping asked with
// its headers; its Warnings come first in the warnings returned.
TStringArray WriteVcfTable(const TTableData& table, const std::string& outputPath, const TConvertOptions& options,
                           const TVcfMapRule& mapRule = TVcfMapRule());

// A BDAY or ANNIVERSARY value written as yyyy-mm-dd when it is a date of the forms dd.mm.yyyy,
// d.m.yyyy, dd/mm/yyyy, yyyy-mm-dd or yyyy.mm.dd (a slash date that can only be m/d/yyyy, such as
// 12/31/1980, is read so); Outlook's "no date" 0/0/00 gives the empty text (no property is written); any
// other value (Google's "--mm-dd" included) stays as it is.
std::string NormalizeVcfDate(std::string_view value);

// The TYPE parameter for a contact label such as Google's "Mobile", "* Work" or "Home Fax": CELL, WORK,
// HOME, PREF (for "Main"), FAX, with ",PREF" for the preferred one ("* " in front); empty for other labels.
std::string TypeFromLabel(std::string_view label);

// Builds the card of a row (exposed so any table source can share the mapping). Every card starts
// with its N and FN; the other properties follow in the order of the mapping.
//
// Beyond plain properties, an item may name one component of a structured property: N.FAMILY,
// N.GIVEN, N.ADDITIONAL, N.PREFIX, N.SUFFIX, ADR.POBOX, ADR.EXTENDED, ADR.STREET, ADR.LOCALITY,
// ADR.REGION, ADR.CODE, ADR.COUNTRY; ORG.NAME, ORG.UNIT, ORG.UNIT2 … ORG.UNIT9 (no empty units after
// the last). The components of one property (same name, same parameters) are joined into one
// property at the place of the first of them; several values of one component are its list of
// values (ADR.STREET2, a further street line, is one more value of the street); a component name
// ending in ".n" (ADR.STREET.2) makes a property of its own for the n-th value. An N built from
// components is the card's N, and a plain N item is then left out: a card never has two. Without
// name components, a plain N value, else N.FIO (a ФИО cell: family, given, patronymic), N.FIRSTLAST
// (given, middle names, family) or N.FULL (a full name, split only around a patronymic) fills it; else
// N is empty. BDAY.YEAR, BDAY.MONTH
// and BDAY.DAY (also of ANNIVERSARY) make one date. A plain N or ADR value holding ';' is split into
// its components (our own tables), an ORG value only where every ';' stands between two non-blank
// characters. In one of our own property tables (joinedValues: every header a vCard property name)
// a cell holding values joined by " | " gives a property for each; in any other table " | " is part
// of the value. An IMPP value takes the URI scheme of its X-SERVICE-TYPE. Without an FN value the
// display name is built from the name components ("prefix given additional family suffix"), else
// it is the first mapped cell with a value, else the first cell with a value. Cells are trimmed
// of white space of any kind (no-break and zero-width spaces too); a row of such white space
// alone is no card. A TEL, EMAIL, URL, IMPP or X-SOCIALPROFILE cell holding several values
// (contacts/cell_values.h: Google's " ::: ", or a line break, ", ", "; ", " / " between complete
// values) gives one property per value, each with the item's parameters; an item whose
// parameters end in X-ABLABEL=text puts its property in a group of its own
// (item1, item2 … in the card) followed by that group's X-ABLabel property holding the text, the
// form phones keep a label of their own in. A CATEGORIES value with " ::: " (or Google's
// "* myContacts" alone) becomes a list without "* myContacts".
class TVcfCardWriter {
public:
    // joinedValues: one of our own property tables; ownTable: one of our own tables in either
    // layout, whose CATEGORIES and NICKNAME cells hold their values joined by ','.
    explicit TVcfCardWriter(const TVcfMapArray& items, bool joinedValues = false, bool ownTable = false);
    // `card` is cleared first; its storage is reused. False (the card left empty) when no cell of
    // the row holds anything but white space: such a row is no contact.
    bool BuildCard(TCard& card, const TStringArray& row, int64_t rowIndex) const;
    bool BuildCard(TCard& card, const std::vector<std::string_view>& row, int64_t rowIndex) const;

    // Whether a cell of the row holds a value (white space of any kind is none).
    bool HoldsValue(const TStringArray& row) const;
    bool HoldsValue(const std::vector<std::string_view>& row) const;

    // Whether the row reads as a line a report puts below its table (contacts/table_footer.h): its
    // first text a total or a signature, or (when figureFooters) every text a figure; never when it
    // holds an e-mail address, a number in a phone column or a name in a name column other than
    // that text. Only such rows after the last contact are left out.
    bool IsFooterRow(const TStringArray& row, bool figureFooters = true) const;
    bool IsFooterRow(const std::vector<std::string_view>& row, bool figureFooters = true) const;
    // Whether every text of the row is a figure (a count, a sum), and there is one.
    bool IsFigureRow(const TStringArray& row) const;
    bool IsFigureRow(const std::vector<std::string_view>& row) const;

    // The columns holding dates (BDAY, ANNIVERSARY items).
    std::vector<int64_t> DateColumns() const;

private:
    enum TKind : uint8_t { ikPlain, ikDate, ikCategories, ikList, ikWholeN, ikStructured, ikComponent, ikFullName };
    struct TParam {
        std::string name;
        std::vector<std::string> values;
    };
    // The property an item writes: [group.]name and the parameters of its mapping.
    struct THead {
        std::string name;                  // with the group, as in "FOO.TEL"
        size_t dot = std::string::npos;    // the end of the group in name
        std::vector<TParam> params;
    };
    struct Item {
        int64_t column;
        THead head;
        bool isFn;
        TKind kind;
        int64_t paramColumn;    // a parameter taken from this column, or -1
        std::string paramName;  // the name of that parameter
        bool translateType;     // the parameter is TYPE: the cell is a label to translate
        int32_t group;          // ikComponent: index into groups_
        uint8_t component;      // ikComponent: position inside the property's value
        bool familyFirst = false;  // ikFullName: a ФИО cell (N.FIO)
        bool givenFirst = false;   // ikFullName: the given name first (N.FIRSTLAST)
        int64_t typeColumn = -1;   // a second column whose cell's label gives TYPE values
        std::string service = {};  // IMPP: the X-SERVICE-TYPE, for the URI scheme of the value
        std::string label = {}; // X-ABLABEL=…: the property goes in a group of its own with this label
        TCellValueKind valueKind = TCellValueKind::Phone;  // ikList: what a complete value is
        bool textList = false;  // CATEGORIES, NICKNAME: a list of texts
    };
    struct Group {
        size_t firstItem;
        uint8_t components;
        bool isN;
        std::vector<size_t> members;
        bool isDate = false;    // year, month and day of one date
    };

    static THead ParseHead(std::string_view text);
    template <class Row>
    bool BuildCardOf(TCard& card, const Row& row, int64_t rowIndex) const;
    template <class Row>
    bool HasValue(const Row& row) const;
    template <class Row>
    bool IsFooterRowOf(const Row& row, bool figureFooters) const;
    template <class Row>
    bool IsFigureRowOf(const Row& row) const;
    template <class Row>
    void AddName(TCard& card, const Row& row, int& labelGroups) const;
    template <class Row>
    bool GroupHasValue(const Group& group, const Row& row) const;
    template <class Row>
    void AddGroup(TCard& card, const Group& group, const Row& row, int& labelGroups) const;
    template <class Row>
    void AddColumnParam(TCard& card, const Item& item, const Row& row) const;
    template <class Row>
    void AddProperty(TCard& card, const Item& item, const Row& row, int& labelGroups, bool labelGroup = true) const;
    static void AddLabel(TCard& card, const Item& item, int labelGroups);
    static bool IsComponentList(const Item& item, std::string_view value);
    template <class Row>
    void AddValueProperty(TCard& card, const Item& item, const Row& row, std::string_view value,
                          int& labelGroups) const;

    const TVcfMapArray& items_;
    std::vector<Item> prepared_;
    std::vector<Group> groups_;
    int32_t nameGroup_ = -1;  // the first group of N components
    bool joinedValues_ = false;  // " | " separates the repeated values of a cell
    bool ownTable_ = false;      // ',' separates the values of a CATEGORIES or NICKNAME cell
};
