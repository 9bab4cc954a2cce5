#pragma once
// The cards of several inputs (vCard files, LDIF files, an archive's entries) as one vCard text,
// read as the cards of one file are: the same columns in the same order as one file holding them
// all. Each input's text is decoded on its own (its byte order mark), every input ends on a line
// of its own that nothing goes on from, and a card an input leaves open ends with it, so the next
// input's cards are never taken for cards embedded in it. With the source column asked for, every card carries the name of
// the input it came from in a property of ours, which the table names "Источник".
#include <string>
#include <vector>

#include "core/inputs/input_list.h"
#include "core/records.h"
#include "core/vcard_in/vcf_file_text.h"

inline constexpr const char* kSourceColumnHeader = "Источник";

class TJoinedCards {
public:
    // nameInputs: the warnings of a read name its input (there are several).
    TJoinedCards(bool sourceColumn, bool nameInputs) : sourceColumn_(sourceColumn), nameInputs_(nameInputs) {}

    // Appends the cards of an input (Vcf or Ldif).
    void Add(const TInputItem& input);

    TVcfSource Source() const { return TVcfSource{TPieceSource{text_}, false}; }
    const TStringArray& Warnings() const { return warnings_; }

    // The table read from Source(): the column of our source property, when there is one, named
    // kSourceColumnHeader and moved to the end.
    void NameSourceColumn(TTableData& table) const;

private:
    void AppendCards(std::string_view text, const std::string& name);

    bool sourceColumn_;
    bool nameInputs_;
    std::string text_;
    TStringArray warnings_;
};
