#pragma once
// The kind of a vCard line as the full table of a vCard file names its columns (contacts/full_column.h):
// its property, TYPE values, label and other parameters, read from the line's own text.
#include <string_view>

#include "contacts/full_column.h"

// The kind of a line from its property name, its parameter text and the X-ABLabel of its group
// (empty when none). CHARSET and ENCODING=QUOTED-PRINTABLE are left out (the value is decoded); bare
// vCard 2.1 parameters (TEL;CELL) are TYPE values; the label is the group's, else Samsung's
// X-CUSTOM(CHARSET=…,ENCODING=…,label) parameter.
TVcfValueKind VcfValueKindOf(std::string_view property, std::string_view params, std::string_view groupLabel);
