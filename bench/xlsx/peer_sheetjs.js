// XLSX -> CSV with SheetJS (npm @e965/xlsx): the first sheet, as a user script would do it.
// Usage: node peer_sheetjs.js INPUT.xlsx OUTPUT.csv
const XLSX = require("@e965/xlsx");
const fs = require("fs");
const wb = XLSX.read(fs.readFileSync(process.argv[2]), { type: "buffer" });
fs.writeFileSync(process.argv[3], XLSX.utils.sheet_to_csv(wb.Sheets[wb.SheetNames[0]]));
