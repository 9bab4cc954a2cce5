#!/usr/bin/env node
// Peer for the benchmark: VCF -> semicolon CSV with the npm package `vcf`, building the same table as
// tessaro-convert. The package keeps values as they stand, so this script joins quoted-printable soft
// line breaks before parsing and decodes quoted-printable, CHARSET and escapes itself.
// Usage: node peer_vcf.js INPUT.vcf OUTPUT.csv  (with NODE_PATH pointing at bench/node_modules)
'use strict';
const fs = require('fs');
const vCard = require('vcf');

const SKIPPED = new Set(['BEGIN', 'END', 'VERSION', 'PRODID', 'REV']);
const FIRST = ['FN', 'N', 'TEL', 'EMAIL', 'CATEGORIES', 'ORG', 'TITLE', 'NOTE'];

function joinSoftBreaks(text) {
  const lines = text.split(/\r\n|\n|\r/);
  const out = [];
  for (let i = 0; i < lines.length; i++) {
    let line = lines[i];
    const colon = line.indexOf(':');
    if (colon > 0 && /QUOTED-PRINTABLE/i.test(line.slice(0, colon))) {
      while (line.endsWith('=') && i + 1 < lines.length && !/^(BEGIN|END):VCARD$/i.test(lines[i + 1].trim())) {
        line = line.slice(0, -1) + lines[++i];
      }
    }
    out.push(line);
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

function unescape(text) {
  return text.replace(/\\([nN,;\\])/g, (m, c) => (c === 'n' || c === 'N' ? '\n' : c));
}

function propName(key) {
  return key.replace(/[A-Z]/g, (c) => '-' + c).toUpperCase();
}

function quote(value) {
  return /[";\r\n]/.test(value) ? '"' + value.replace(/"/g, '""') + '"' : value;
}

const text = joinSoftBreaks(fs.readFileSync(process.argv[2], 'utf8'));
const names = [];
const known = new Set();
const rows = [];
for (const card of vCard.parse(text)) {
  const entries = new Map();
  for (const [key, props] of Object.entries(card.data)) {
    const name = propName(key);
    if (SKIPPED.has(name)) continue;
    for (const prop of Array.isArray(props) ? props : [props]) {
      let value = prop.valueOf();
      if (value === undefined || value === null) continue;
      value = String(value);
      if (/^quoted-printable$/i.test(prop.encoding || '')) value = decodeQp(value, prop.charset);
      value = unescape(value).replace(/\r\n|\r/g, '\n');
      if (!value.trim()) continue;
      entries.set(name, entries.has(name) ? entries.get(name) + ' | ' + value : value);
    }
  }
  for (const name of entries.keys()) if (!known.has(name)) { known.add(name); names.push(name); }
  rows.push(entries);
}
const order = FIRST.filter((n) => known.has(n)).concat(names.filter((n) => !FIRST.includes(n)));
const out = [order.map(quote).join(';')];
for (const entries of rows) out.push(order.map((n) => quote(entries.get(n) || '')).join(';'));
fs.writeFileSync(process.argv[3], out.join('\n') + '\n');
