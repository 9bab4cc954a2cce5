// What the two node peers of the vCard benchmark share: joining quoted-printable soft line breaks,
// decoding quoted-printable, and writing the cards' properties as the table tessaro-convert builds
// (one column a property name, the usual ones first, repeated values joined with " | ").
'use strict';
const fs = require('fs');

const SKIPPED = new Set(['BEGIN', 'END', 'VERSION', 'PRODID', 'REV']);
const FIRST = ['FN', 'N', 'TEL', 'EMAIL', 'CATEGORIES', 'ORG', 'TITLE', 'NOTE'];

// Splits the text into lines, joins the soft line breaks of quoted-printable values, passes each
// line through rewrite(line, colon, quotedPrintable) and joins the lines again with CRLF.
function joinSoftBreaks(text, rewrite = (line) => line) {
  const lines = text.split(/\r\n|\n|\r/);
  const out = [];
  for (let i = 0; i < lines.length; i++) {
    let line = lines[i];
    const colon = line.indexOf(':');
    const quotedPrintable = colon > 0 && /QUOTED-PRINTABLE/i.test(line.slice(0, colon));
    if (quotedPrintable) {
      while (line.endsWith('=') && i + 1 < lines.length && !/^(BEGIN|END):VCARD$/i.test(lines[i + 1].trim())) {
        line = line.slice(0, -1) + lines[++i];
      }
    }
    out.push(rewrite(line, colon, quotedPrintable));
  }
  return out.join('\r\n');
}

function decodeQp(text, charset) {
  const bytes = [];
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '=' && /^[0-9A-Fa-f]{2}$/.test(text.substr(i + 1, 2))) {
      bytes.push(parseInt(text.substr(i + 1, 2), 16));
      i += 2;
    } else {
      for (const b of Buffer.from(c, 'utf8')) bytes.push(b);
    }
  }
  return new TextDecoder(charset || 'utf-8').decode(Buffer.from(bytes));
}

function quote(value) {
  return /[";\r\n]/.test(value) ? '"' + value.replace(/"/g, '""') + '"' : value;
}

// Collects the cards' properties and writes them as semicolon CSV.
class Table {
  constructor() {
    this.names = [];
    this.known = new Set();
    this.rows = [];
  }

  // A new card: the function returned files a property's value on it (an empty value is dropped).
  card() {
    const entries = new Map();
    this.rows.push(entries);
    return (name, value) => {
      if (!value.trim()) return;
      entries.set(name, entries.has(name) ? entries.get(name) + ' | ' + value : value);
      if (!this.known.has(name)) {
        this.known.add(name);
        this.names.push(name);
      }
    };
  }

  write(path) {
    const order = FIRST.filter((n) => this.known.has(n)).concat(this.names.filter((n) => !FIRST.includes(n)));
    const out = [order.map(quote).join(';')];
    for (const entries of this.rows) out.push(order.map((n) => quote(entries.get(n) || '')).join(';'));
    fs.writeFileSync(path, out.join('\n') + '\n');
  }
}

module.exports = { SKIPPED, joinSoftBreaks, decodeQp, Table };
