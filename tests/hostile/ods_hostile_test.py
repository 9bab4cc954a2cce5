#!/usr/bin/env python3
"""Hostile OpenDocument spreadsheets for tessaro-convert, made afresh at test time and run under the
limits of hostile_test.py (its helpers and its runner): repetition and space bombs, deep nesting,
huge spans, many tables, an inflation bomb and broken packages.

Usage: ods_hostile_test.py TESSARO_CONVERT [CASE...]    (or --list: the case names)
"""
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_test as h  # noqa: E402

MIME = 'application/vnd.oasis.opendocument.spreadsheet'
NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"')
HEADER = ('<table:table-row><table:table-cell office:value-type="string"><text:p>Name</text:p></table:table-cell>'
          '<table:table-cell office:value-type="string"><text:p>Phone</text:p></table:table-cell></table:table-row>')
PERSON = ('<table:table-row><table:table-cell office:value-type="string"><text:p>Anna</text:p></table:table-cell>'
          '<table:table-cell office:value-type="float" office:value="79001234567"/></table:table-row>')


def content(tables):
    return (f'<?xml version="1.0"?><office:document-content {NS}><office:body><office:spreadsheet>{tables}'
            '</office:spreadsheet></office:body></office:document-content>')


def table(rows, name='S'):
    return f'<table:table table:name="{name}">{rows}</table:table>'


def write_ods(path, content_xml, mime=MIME, extra=None):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        if mime is not None:
            z.writestr(zipfile.ZipInfo('mimetype'), mime, compress_type=zipfile.ZIP_STORED)
        if content_xml is not None:
            z.writestr('content.xml', content_xml)
        for name, data in (extra or {}).items():
            z.writestr(name, data)


def converts_or_refuses(binary, path, out):
    """Within the limits either way: a clean refusal, or cards written."""
    proc = h.run(binary, [path, out])
    h.expect(proc.returncode in (0, 1), f'exit status {proc.returncode}; stderr: {proc.stderr[:300]!r}')
    if proc.returncode == 1:
        h.fails_cleanly(proc)
    return proc


def case_ods_repeated_cell_bombs(binary, d):
    filled = '<table:table-cell office:value-type="string" table:number-columns-repeated="{}"><text:p>bomb</text:p></table:table-cell>'
    variants = {
        # Every cell of every row of the sheet, from a few hundred bytes.
        'whole-sheet': (HEADER + f'<table:table-row table:number-rows-repeated="1048576">{filled.format(16384)}</table:table-row>',
                        b'bomb'),
        # A million rows of two cells: within the budget, each row a card.
        'rows': (HEADER + f'<table:table-row table:number-rows-repeated="1048576">{filled.format(2)}</table:table-row>', b'bomb'),
        # Repeat counts past every limit (the filled cell lies past the last column) and empty
        # repeats that cost nothing.
        'counts': (HEADER + '<table:table-row table:number-rows-repeated="99999999999999999999">'
                   '<table:table-cell table:number-columns-repeated="4294967297"/>' + filled.format(4294967296) +
                   '</table:table-row>' + PERSON * 3, b'Anna'),
    }
    for name, (rows, shown) in variants.items():
        p = os.path.join(d, name + '.ods')
        write_ods(p, content(table(rows)))
        preview = h.run(binary, ['--preview', p])
        try:
            h.succeeds(preview)
            h.expect(shown in preview.stdout, f'{shown!r} in the preview expected')
            converts_or_refuses(binary, p, os.path.join(d, name + '.vcf'))
        except AssertionError as e:
            raise AssertionError(f'{name}: {e}')


def case_ods_space_and_nesting_bombs(binary, d):
    spaces = '<text:s text:c="1000000000"/>' * 20000
    nested = '<text:span>' * 200000 + 'deep' + '</text:span>' * 200000
    groups = '<table:table-row-group>' * 100000 + PERSON + '</table:table-row-group>' * 100000
    rows = (HEADER + f'<table:table-row><table:table-cell office:value-type="string"><text:p>a{spaces}b</text:p>'
            f'</table:table-cell><table:table-cell office:value-type="string"><text:p>{nested}</text:p>'
            '</table:table-cell></table:table-row>' + groups)
    p = os.path.join(d, 'bombs.ods')
    write_ods(p, content(table(rows)))
    out = os.path.join(d, 'out.vcf')
    h.succeeds(h.run(binary, [p, out]))
    cards = open(out, 'rb').read()
    h.expect(len(cards) < 100000, f'{len(cards)} bytes of cards: the spaces are not bounded')
    h.expect(b'deep' in cards, 'the nested text expected')


def case_ods_spans_and_tables(binary, d):
    span = ('<table:table-row><table:table-cell table:number-columns-spanned="16384" table:number-rows-spanned="1048576" '
            'office:value-type="string"><text:p>wide</text:p></table:table-cell></table:table-row>')
    empty = '<table:table-row table:number-rows-repeated="1048576"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>'
    tables = table(HEADER + PERSON + span * 20000) + ''.join(table(empty, f'T{i}') for i in range(20000))
    p = os.path.join(d, 'spans.ods')
    write_ods(p, content(tables))
    h.succeeds(h.run(binary, ['--preview', p]))
    converts_or_refuses(binary, p, os.path.join(d, 'out.vcf'))


def case_ods_inflate_bomb_and_broken_packages(binary, d):
    bomb = os.path.join(d, 'bomb.ods')
    with zipfile.ZipFile(bomb, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo('mimetype'), MIME, compress_type=zipfile.ZIP_STORED)
        with z.open('content.xml', 'w', force_zip64=True) as f:
            f.write(content(table(HEADER)).encode()[:-40])
            block = b' ' * (1 << 20)
            for _ in range(300):
                f.write(block)
    good = content(table(HEADER + PERSON))
    whole = os.path.join(d, 'whole.ods')
    write_ods(whole, good)
    data = open(whole, 'rb').read()
    variants = {
        'no-content': lambda p: write_ods(p, None, extra={'styles.xml': '<x/>'}),
        'text-document': lambda p: write_ods(p, good, mime='application/vnd.oasis.opendocument.text'),
        'not-xml': lambda p: write_ods(p, '\x00\x01 not xml <<<'),
        'cut-xml': lambda p: write_ods(p, good[:len(good) // 2]),
        'truncated-archive': lambda p: open(p, 'wb').write(data[:len(data) - 30]),
    }
    for name, make in variants.items():
        p = os.path.join(d, name + '.ods')
        make(p)
        variants[name] = p
    variants['bomb'] = bomb
    for name, p in variants.items():
        try:
            h.fails_cleanly(h.run(binary, [p, os.path.join(d, name + '.vcf')]), 'not a valid spreadsheet file')
            h.fails_cleanly(h.run(binary, ['--preview', p]))
            h.expect(not os.path.exists(os.path.join(d, name + '.vcf')), 'nothing written expected')
        except AssertionError as e:
            raise AssertionError(f'{name}: {e}')


if __name__ == '__main__':
    h.CASES = [(name[5:], fn) for name, fn in sorted(globals().items()) if name.startswith('case_')]
    h.main()
