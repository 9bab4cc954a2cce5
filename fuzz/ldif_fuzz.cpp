// Arbitrary bytes as the content of an .ldif file, and as cards joined from several inputs: the
// readers must never crash, hang or read out of bounds; every name the LDIF reader gives is lower
// case without options and every text is well-formed UTF-8; the cards of the entries read as a
// vCard file into tables of one cell per header; and the same input joined twice (as LDIF, and as
// vCard bytes) gives each card twice, a card left open at the end of the first copy taking none of
// the second's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/charset.h"
#include "core/inputs/joined_cards.h"
#include "core/ldif/ldif_cards.h"
#include "core/ldif/ldif_reader.h"
#include "core/vcard_in/vcf_file_text.h"
#include "core/vcard_in/vcf_full_table.h"

namespace {

void CheckTable(const TTableData& table) {
    for (const TStringArray& row : table.Rows) {
        if (row.size() > table.Headers.size()) std::abort();
        for (const std::string& cell : row)
            if (!IsValidUtf8(cell)) std::abort();
    }
}

// The rows of the input joined once and twice, in the layout given.
void CheckJoinedTwice(const TInputItem& input, TVcfTableLayout layout) {
    TJoinedCards once(true, true), twice(true, true);
    once.Add(input);
    twice.Add(input);
    twice.Add(input);
    TTableData one = ReadVcfSourceAs(once.Source(), layout);
    TTableData two = ReadVcfSourceAs(twice.Source(), layout);
    once.NameSourceColumn(one);
    twice.NameSourceColumn(two);
    CheckTable(one);
    CheckTable(two);
    if (two.Rows.size() != 2 * one.Rows.size()) std::abort();
    if (two.Headers != one.Headers) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TLdifCounts counts;
    size_t entries = 0;
    ReadLdifRecords(
        bytes,
        [&](const TLdifRecord& record) {
            ++entries;
            for (const TLdifValue& value : record) {
                if (value.Name.find_first_of(";:\n") != std::string::npos) std::abort();
                for (char c : value.Name)
                    if (c >= 'A' && c <= 'Z') std::abort();
                if (!IsValidUtf8(value.Text)) std::abort();
            }
        },
        counts);
    const TLdifCards cards = LdifCardsOfText(bytes);
    if (cards.Count > entries) std::abort();
    if (!IsValidUtf8(cards.Vcard)) std::abort();
    const TVcfMemoryText text(cards.Vcard);
    const TTableData property = ReadVcfSourceAs(text.Source(), TVcfTableLayout::Property);
    CheckTable(property);
    if (property.Rows.size() > cards.Count) std::abort();
    for (const TInputKind kind : {TInputKind::Ldif, TInputKind::Vcf}) {
        const TInputItem input{"in", "", kind, true, bytes};
        CheckJoinedTwice(input, TVcfTableLayout::Property);
        CheckJoinedTwice(input, TVcfTableLayout::Full);
    }
    return 0;
}
