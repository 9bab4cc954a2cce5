#!/usr/bin/env node
// Peer for the benchmark: VCF -> semicolon CSV with the npm package ical.js (its vCard parser),
// building the same table as tessaro-convert. ical.js reads vCard 3.0 and 4.0; for the vCard 2.1
// cards this script joins quoted-printable soft line breaks before parsing and decodes
// quoted-printable and CHARSET itself.
// Usage: node peer_icaljs.js INPUT.vcf OUTPUT.csv  (with NODE_PATH pointing at bench/node_modules)
'use strict';
const fs = require('fs');
const ICAL = require('ical.js');
const { SKIPPED, joinSoftBreaks, decodeQp, Table } = require('./peer_table');

// vCard 2.1 lines ical.js does not take: quoted-printable values (decoded here, re-escaped as text)
// and bare type parameters (TEL;CELL;PREF). Returns the text with those lines rewritten.
function normalise21(text) {
  return joinSoftBreaks(text, (line, colon, quotedPrintable) => {
    if (quotedPrintable) {
      const head = line.slice(0, colon).split(';');
      const charset = (head.find((p) => /^CHARSET=/i.test(p)) || 'CHARSET=utf-8').slice(8);
      const value = decodeQp(line.slice(colon + 1), charset).replace(/\r\n|\r|\n/g, '\\n');
      return head[0] + ':' + value;
    }
    if (colon > 0 && /^(TEL|EMAIL);/i.test(line) && !/=/.test(line.slice(0, colon))) {
      return line.slice(0, line.indexOf(';')) + line.slice(colon);
    }
    return line;
  }).replace(/VERSION:2\.1/g, 'VERSION:3.0');
}

// ical.js leaves "\\;" in vCard 3.0 text values, and "\\," in values of X- properties, as written;
// the table holds the plain characters.
function text(value) {
  if (Array.isArray(value)) return value.map(text).join(';');
  return String(value).replace(/\\([;,])/g, '$1');
}

let parsed = ICAL.parse(normalise21(fs.readFileSync(process.argv[2], 'utf8')));
if (parsed.length && typeof parsed[0] === 'string') parsed = [parsed];
const table = new Table();
for (const card of parsed) {
  const add = table.card();
  for (const prop of card[1]) {
    const name = prop[0].toUpperCase();
    if (SKIPPED.has(name)) continue;
    const separator = name === 'CATEGORIES' ? ',' : ';';
    add(name, prop.slice(3).map(text).join(separator).replace(/\r\n|\r/g, '\n'));
  }
}
table.write(process.argv[3]);
