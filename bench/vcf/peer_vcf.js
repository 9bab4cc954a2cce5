#!/usr/bin/env node
// Peer for the benchmark: VCF -> semicolon CSV with the npm package `vcf`, building the same table as
// tessaro-convert. The package keeps values as they stand, so this script joins quoted-printable soft
// line breaks before parsing and decodes quoted-printable, CHARSET and escapes itself.
// Usage: node peer_vcf.js INPUT.vcf OUTPUT.csv  (with NODE_PATH pointing at bench/node_modules)
'use strict';
const fs = require('fs');
const vCard = require('vcf');
const { SKIPPED, joinSoftBreaks, decodeQp, Table } = require('./peer_table');

function unescape(text) {
  return text.replace(/\\([nN,;\\])/g, (m, c) => (c === 'n' || c === 'N' ? '\n' : c));
}

function propName(key) {
  return key.replace(/[A-Z]/g, (c) => '-' + c).toUpperCase();
}

const text = joinSoftBreaks(fs.readFileSync(process.argv[2], 'utf8'));
const table = new Table();
for (const card of vCard.parse(text)) {
  const add = table.card();
  for (const [key, props] of Object.entries(card.data)) {
    const name = propName(key);
    if (SKIPPED.has(name)) continue;
    for (const prop of Array.isArray(props) ? props : [props]) {
      let value = prop.valueOf();
      if (value === undefined || value === null) continue;
      value = String(value);
      if (/^quoted-printable$/i.test(prop.encoding || '')) value = decodeQp(value, prop.charset);
      add(name, unescape(value).replace(/\r\n|\r/g, '\n'));
    }
  }
}
table.write(process.argv[3]);
