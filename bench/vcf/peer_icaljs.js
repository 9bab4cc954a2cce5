#!/usr/bin/env node
// Peer for the benchmark: VCF -> semicolon CSV with the npm package ical.js (its vCard parser),
// building the same table as tessaro-convert. ical.js reads vCard 3.0 and 4.0; for the vCard 2.1
// cards this script joins quoted-printable soft line breaks before parsing and decodes
// quoted-printable and CHARSET itself.
// Usage: node peer_icaljs.js INPUT.vcf OUTPUT.csv  (with NODE_PATH pointing at bench/node_modules)
'use strict';
const fs = require('fs');
const ICAL = require('ical.js');

const SKIPPED = new Set(['BEGIN', 'END', 'VERSION', 'PRODID', 'REV']);
const FIRST = ['FN', 'N', 'TEL', 'EMAIL', 'CATEGORIES', 'ORG', 'TITLE', 'NOTE'];

// vCard 2.1 lines ical.js does not take: quoted-printable values (decoded here, re-escaped as text)
// and bare type parameters (TEL;CELL;PREF). Returns the text with those lines rewritten.
function normalise21(text) {
  const lines = text.split(/\r\n|\n|\r/);
  const out = [];
  for (let i = 0; i < lines.length; i++) {
    let line = lines[i];
    const colon = line.indexOf(':');
    if (colon > 0 && /QUOTED-PRINTABLE/i.test(line.slice(0, colon))) {
      while (line.endsWith('=') && i + 1 < lines.length && !/^(BEGIN|END):VCARD$/i.test(lines[i + 1].trim())) {
        line = line.slice(0, -1) + lines[++i];
      }
      const head = line.slice(0, colon).split(';');
      const charset = (head.find((p) => /^CHARSET=/i.test(p)) || 'CHARSET=utf-8').slice(8);
      const value = decodeQp(line.slice(colon + 1), charset).replace(/\r\n|\r|\n/g, '\\n');
      line = head[0] + ':' + value;
    } else if (colon > 0 && /^(TEL|EMAIL);/i.test(line) && !/=/.test(line.slice(0, colon))) {
      line = line.slice(0, line.indexOf(';')) + line.slice(colon);
    }
    out.push(line);
  }
  return out.join('\r\n').replace(/VERSION:2\.1/g, 'VERSION:3.0');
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

// ical.js leaves "\\;" in vCard 3.0 text values, and "\\," in values of X- properties, as written;
// the table holds the plain characters.
function text(value) {
  if (Array.isArray(value)) return value.map(text).join(';');
  return String(value).replace(/\\([;,])/g, '$1');
}

let parsed = ICAL.parse(normalise21(fs.readFileSync(process.argv[2], 'utf8')));
if (parsed.length && typeof parsed[0] === 'string') parsed = [parsed];
const names = [];
const known = new Set();
const rows = [];
for (const card of parsed) {
  const entries = new Map();
  for (const prop of card[1]) {
    const name = prop[0].toUpperCase();
    if (SKIPPED.has(name)) continue;
    const values = prop.slice(3);
    const separator = name === 'CATEGORIES' ? ',' : ';';
    const value = values.map(text).join(separator).replace(/\r\n|\r/g, '\n');
    if (!value.trim()) continue;
    entries.set(name, entries.has(name) ? entries.get(name) + ' | ' + value : value);
  }
  for (const name of entries.keys()) if (!known.has(name)) { known.add(name); names.push(name); }
  rows.push(entries);
}
const order = FIRST.filter((n) => known.has(n)).concat(names.filter((n) => !FIRST.includes(n)));
const out = [order.map(quote).join(';')];
for (const entries of rows) out.push(order.map((n) => quote(entries.get(n) || '')).join(';'));
fs.writeFileSync(process.argv[3], out.join('\n') + '\n');
