// Peer for the XLS benchmark: SheetJS (npm @e965/xlsx, installed into bench/node_modules) reads the
// workbook and writes the first sheet as ';'-separated CSV. Usage: node baseline_sheetjs.js IN OUT
const path = require("path");
const XLSX = require(path.join(__dirname, "..", "node_modules", "@e965", "xlsx"));
const fs = require("fs");
const wb = XLSX.read(fs.readFileSync(process.argv[2]), { type: "buffer" });
const csv = XLSX.utils.sheet_to_csv(wb.Sheets[wb.SheetNames[0]], { FS: ";" });
fs.writeFileSync(process.argv[3], csv);
