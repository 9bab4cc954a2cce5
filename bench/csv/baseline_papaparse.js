// Baseline: the same conversion a user would script with papaparse under node - a ';'-separated
// contact table with a header row to vCard 3.0, the five Simple-mapping properties, byte for byte
// what tessaro-convert writes. Usage: node baseline_papaparse.js INPUT.csv OUTPUT.vcf
'use strict';
const fs = require('fs');
const path = require('path');
const Papa = require(path.join(__dirname, '..', 'node_modules', 'papaparse'));

const ITEMS = [['FN:', 0], ['TEL;TYPE=CELL:', 1], ['EMAIL:', 2], ['CATEGORIES:', 3], ['ORG:', 4]];

function trim(s) {
  let a = 0, b = s.length;
  while (a < b && s.charCodeAt(a) <= 32) a++;
  while (b > a && s.charCodeAt(b - 1) <= 32) b--;
  return s.slice(a, b);
}

function escape(v) {
  return v.replace(/\\/g, '\\\\').replace(/;/g, '\\;').replace(/,/g, '\\,')
    .replace(/\r\n/g, '\\n').replace(/\n/g, '\\n').replace(/\r/g, '\\n');
}

const [src, dst] = process.argv.slice(2);
let text = fs.readFileSync(src, 'utf8');
if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
const parsed = Papa.parse(text, { delimiter: ';', skipEmptyLines: 'greedy' });
const rows = parsed.data;
const out = [];
for (let r = 1; r < rows.length; r++) {
  const row = rows[r];
  const cells = ITEMS.map(([, c]) => (c < row.length ? trim(row[c]) : ''));
  out.push('BEGIN:VCARD\nVERSION:3.0\nN:\n');
  if (!cells[0]) {
    let name = cells.find((c) => c) || row.map(trim).find((c) => c) || `Contact ${r}`;
    out.push('FN:' + escape(name) + '\n');
  }
  ITEMS.forEach(([head], i) => {
    if (cells[i]) out.push(head + escape(cells[i]) + '\n');
  });
  out.push('END:VCARD\n');
}
fs.writeFileSync(dst, out.join(''));
