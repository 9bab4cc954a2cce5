#include "ui/mapping_full_table.h"

#include "core/vcard_in/vcf_full_column.h"

TMappingProposal ProposeFullTableMapping(const TStringArray& headers)
{
    TMappingProposal proposal;
    const std::vector<TVcfFullMapping> mappings = FullLayoutMappings(headers);
    if (mappings.empty()) return proposal;
    proposal.Layout = clVcfFullTable;
    proposal.UsePro = true;
    for (size_t i = 0; i < headers.size(); ++i)
        proposal.ProRows.push_back({"1", headers[i], mappings[i].PropName, mappings[i].PropParams});
    proposal.Simple = SuggestSimpleMapping(headers);
    proposal.RecognisedText = "Распознана подробная таблица vCard";
    return proposal;
}
