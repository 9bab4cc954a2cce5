#pragma once
// The mapping of a full vCard table (the table a vCard file converts to with --vcf-table full): every
// column's header says its property, component, TYPE values, label and other parameters, so the
// Pro rows are read from the headers and convert the table back into the same cards.
#include "ui/mapping.h"

// The proposal for a full vCard table: UsePro with one row per column and the Simple selectors of
// SuggestSimpleMapping. Layout clNone and no Pro rows when the headers are not those of a full table.
TMappingProposal ProposeFullTableMapping(const TStringArray& headers);
