#pragma once
// Shared helpers of the XLS tests: temporary files, BIFF8 workbook streams wrapped in compound
// documents, and reading them through the workbook.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "formats/register_formats.h"
#include "tests/workbook_file.h"
#include "tests/scratch_dir.h"
#include "tests/xls/biff_builder.h"
#include "tests/xls/cfb_builder.h"
#include "workbook/workbook.h"

namespace xlstest {

// A file in the temporary folder, removed when the object goes.
class TempFile {
public:
    TempFile(const std::string& name, const std::string& content) : path_(dir_.Write(name, content)) {}
    const std::string& Path() const { return path_; }

private:
    ScratchDir dir_;
    std::string path_;
};

inline std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

struct Sheet {
    std::string Name;
    bifftest::Records Cells;
    bool Hidden = false;
};

// The XF table of the hand-built workbooks.
enum : uint16_t { xfGeneral = 0, xfShortDate = 1, xfDayMonthYear = 2, xfText = 3, xfInterval = 4, xfKg = 5 };

// A BIFF8 workbook stream: globals (a font, the XF table above, `globalsExtra`, one BOUNDSHEET
// per sheet), then each sheet's substream.
inline std::string Biff8Stream(const std::vector<Sheet>& sheets, const bifftest::Records& globalsExtra = {}) {
    using namespace bifftest;
    Records g;
    g.Add(kBOF, BofPayload(0x0005));
    g.Append(globalsExtra);
    g.Add(kFont, BiffFont8("Arial"));
    g.Add(kFormat, U16(164) + XLString16("dd/mm/yyyy"));
    g.Add(kFormat, U16(165) + XLString16("0.00\" kg\""));
    g.Add(kXF, Xf(0, 0)).Add(kXF, Xf(0, 14)).Add(kXF, Xf(0, 164)).Add(kXF, Xf(0, 49)).Add(kXF, Xf(0, 46));
    g.Add(kXF, Xf(0, 165));
    for (const Sheet& s : sheets)
        g.Add(kBoundSheet, U32(0) + U8(s.Hidden ? 1 : 0) + U8(0) + XLString8(s.Name));
    g.Add(kEOF, "");
    std::string stream = g.Data();
    for (const Sheet& s : sheets) {
        Records r;
        r.Add(kBOF, BofPayload(0x0010)).Append(s.Cells).Add(kEOF, "");
        stream += r.Data();
    }
    return stream;
}

// Every cell of the sheet's extent as text, row by row.
inline std::vector<std::vector<std::string>> SheetTexts(TsWorksheet* s) {
    std::vector<std::vector<std::string>> rows;
    for (uint32_t r = 0; r <= s->GetLastRowIndex(); ++r) {
        rows.emplace_back();
        for (uint32_t c = 0; c <= s->GetLastColIndex(); ++c) rows.back().push_back(s->ReadAsText(r, c));
    }
    return rows;
}

inline std::string CompoundFile(const std::string& streamName, const std::string& stream) {
    return cfbtest::Build({{streamName, stream}}).File;
}

// Reads bytes saved under `name` with detection (formatID -1) or with one format.
inline void ReadBytes(TsWorkbook& wb, const std::string& name, const std::string& bytes, TsSpreadFormatID id = -1) {
    RegisterSpreadFormats();
    TempFile file(name, bytes);
    if (id == -1)
        ReadWorkbookFile(wb, file.Path());
    else
        ReadWorkbookFile(wb, file.Path(), id);
}

}  // namespace xlstest
