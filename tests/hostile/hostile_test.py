#!/usr/bin/env python3
"""Hostile inputs for tessaro-convert, made afresh in a scratch folder at test time.

Every case runs the converter under the limits a hostile file must never break: 2 GB of address
space and 20 s of CPU (set with setrlimit in the child), 60 s of wall time. A case passes when the
run ends in its documented error or a correct result. Nothing large is committed: zip bombs,
thousands of sheets and million-column tables are generated here.

Usage: hostile_test.py TESSARO_CONVERT [CASE...]    (or --list: the case names)
"""
import io
import os
import resource
import struct
import subprocess
import sys
import tempfile
import time
import xml.dom.minidom
import zipfile
import zlib

ADDRESS_SPACE = 2 << 30
CPU_SECONDS = 20
WALL_SECONDS = 60

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '</Types>')
ROOT_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="xl/workbook.xml"/></Relationships>')
MAIN_NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
REL_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
WS_REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet'
SST_REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings'
STYLES_REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles'

HEADER_ROW = ('<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c>'
              '<c r="B1" t="inlineStr"><is><t>Phone</t></is></c></row>')


def sheet_xml(rows_xml):
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<worksheet xmlns="{MAIN_NS}"><sheetData>{rows_xml}</sheetData></worksheet>'


def contact_rows(count, first_row=2):
    return ''.join(f'<row r="{r}"><c r="A{r}" t="inlineStr"><is><t>Person {r}</t></is></c>'
                   f'<c r="B{r}"><v>{79000000000 + r}</v></c></row>'
                   for r in range(first_row, first_row + count))


def workbook_parts(sheet_targets, styles=None, shared_strings=None):
    """The package parts of a workbook whose sheets point at the given targets (under xl/)."""
    sheets = ''.join(f'<sheet name="S{i}" sheetId="{i + 1}" r:id="rId{i + 1}"/>'
                     for i in range(len(sheet_targets)))
    rels = ''.join(f'<Relationship Id="rId{i + 1}" Type="{WS_REL}" Target="{t}"/>'
                   for i, t in enumerate(sheet_targets))
    n = len(sheet_targets)
    if styles is not None:
        rels += f'<Relationship Id="rId{n + 1}" Type="{STYLES_REL}" Target="styles.xml"/>'
    if shared_strings is not None:
        rels += f'<Relationship Id="rId{n + 2}" Type="{SST_REL}" Target="sharedStrings.xml"/>'
    parts = {
        '[Content_Types].xml': CONTENT_TYPES,
        '_rels/.rels': ROOT_RELS,
        'xl/workbook.xml': f'<?xml version="1.0"?>\n<workbook xmlns="{MAIN_NS}" xmlns:r="{REL_NS}"><sheets>{sheets}</sheets></workbook>',
        'xl/_rels/workbook.xml.rels': '<?xml version="1.0"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + rels + '</Relationships>',
    }
    if styles is not None:
        parts['xl/styles.xml'] = styles
    if shared_strings is not None:
        parts['xl/sharedStrings.xml'] = shared_strings
    return parts


def write_zip(path, parts):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


def simple_xlsx(path, rows_xml=None, extra_parts=None, styles=None, shared_strings=None):
    parts = workbook_parts(['worksheets/sheet1.xml'], styles, shared_strings)
    parts['xl/worksheets/sheet1.xml'] = sheet_xml(rows_xml if rows_xml is not None else HEADER_ROW + contact_rows(3))
    parts.update(extra_parts or {})
    write_zip(path, parts)


# --- ZIP bombs --------------------------------------------------------------------------------------

def xlsx_with_inflated_sheet(path, inflated_bytes):
    """A workbook whose sheet part inflates to `inflated_bytes` of whitespace after a valid head."""
    parts = workbook_parts(['worksheets/sheet1.xml'])
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in parts.items():
            z.writestr(name, data)
        with z.open('xl/worksheets/sheet1.xml', 'w') as out:
            out.write(sheet_xml(HEADER_ROW + contact_rows(2)).replace('</sheetData>', '').encode())
            chunk = b' ' * (1 << 20)
            for _ in range(inflated_bytes >> 20):
                out.write(chunk)
            out.write(b'</sheetData></worksheet>')


def patch_declared_size(path, name, declared):
    """Rewrites the uncompressed size of entry `name` in its local and central headers."""
    data = bytearray(open(path, 'rb').read())
    encoded = name.encode()
    # (signature, offset of the name's length, of the name, of the uncompressed size)
    for signature, name_len_at, name_at, size_at in ((b'PK\x03\x04', 26, 30, 22), (b'PK\x01\x02', 28, 46, 24)):
        pos = 0
        while True:
            pos = data.find(signature, pos)
            if pos < 0:
                break
            n_len = struct.unpack_from('<H', data, pos + name_len_at)[0]
            if data[pos + name_at:pos + name_at + n_len] == encoded:
                struct.pack_into('<I', data, pos + size_at, declared)
            pos += 4
    open(path, 'wb').write(bytes(data))


def overlapping_zip(path, copies):
    """A valid workbook plus `copies` central-directory entries that all point at one big entry."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in workbook_parts(['worksheets/sheet1.xml']).items():
            z.writestr(name, data)
        z.writestr('xl/worksheets/sheet1.xml', sheet_xml(HEADER_ROW + contact_rows(3)))
        z.writestr('xl/media/blob.bin', b'\0' * (8 << 20))
    data = bytearray(buf.getvalue())
    eocd = data.rfind(b'PK\x05\x06')
    cd_size, cd_offset = struct.unpack_from('<II', data, eocd + 12)
    central = bytes(data[cd_offset:cd_offset + cd_size])
    entries, pos = [], 0
    while pos < len(central):
        n_len, e_len, c_len = struct.unpack_from('<HHH', central, pos + 28)
        size = 46 + n_len + e_len + c_len
        entries.append(central[pos:pos + size])
        pos += size
    blob = next(e for e in entries if e[46:46 + struct.unpack_from('<H', e, 28)[0]] == b'xl/media/blob.bin')
    extra = []
    for i in range(copies):
        name = f'xl/media/copy{i:05d}.bin'.encode()
        header = bytearray(blob[:46])
        struct.pack_into('<H', header, 28, len(name))
        struct.pack_into('<HH', header, 30, 0, 0)
        extra.append(bytes(header) + name)
    new_central = central + b''.join(extra)
    count = len(entries) + copies
    end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, count, count, len(new_central), cd_offset, 0)
    open(path, 'wb').write(bytes(data[:cd_offset]) + new_central + end)


# --- workbooks with too much structure ----------------------------------------------------------------

def many_empty_sheets(path, count):
    targets = [f'worksheets/sheet{i + 1}.xml' for i in range(count)]
    parts = workbook_parts(targets)
    parts['xl/worksheets/sheet1.xml'] = sheet_xml(HEADER_ROW + contact_rows(2))
    empty = sheet_xml('')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)
        for i in range(1, count):
            z.writestr(f'xl/worksheets/sheet{i + 1}.xml', empty)


def sheets_sharing_one_part(path, extra_sheets, rows):
    targets = ['worksheets/sheet1.xml'] + ['worksheets/big.xml'] * extra_sheets
    parts = workbook_parts(targets)
    parts['xl/worksheets/sheet1.xml'] = sheet_xml(HEADER_ROW + contact_rows(2))
    parts['xl/worksheets/big.xml'] = sheet_xml(HEADER_ROW + contact_rows(rows))
    write_zip(path, parts)


def styles_xml(num_fmts, cell_xfs):
    fmts = ''.join(f'<numFmt numFmtId="{i}" formatCode="{code}"/>' for i, code in num_fmts)
    xfs = ''.join(f'<xf numFmtId="{i}" fontId="0" fillId="0" borderId="0" applyNumberFormat="1"/>' for i in cell_xfs)
    return (f'<?xml version="1.0"?>\n<styleSheet xmlns="{MAIN_NS}"><numFmts count="{len(num_fmts)}">{fmts}</numFmts>'
            '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
            '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
            '<borders count="1"><border/></borders>'
            f'<cellXfs count="{len(cell_xfs)}">{xfs}</cellXfs></styleSheet>')


def many_section_format(path, sections):
    code = ';'.join(['0.00'] * sections)
    rows = HEADER_ROW + '<row r="2"><c r="A2" t="inlineStr"><is><t>Ann</t></is></c><c r="B2" s="1"><v>79001234567</v></c></row>'
    simple_xlsx(path, rows, styles=styles_xml([(164, code)], [0, 164]))


def bad_cell_workbook(path, cell_xml, styles=None, shared_strings=None):
    rows = HEADER_ROW + ('<row r="2"><c r="A2" t="inlineStr"><is><t>Ann</t></is></c>' + cell_xml + '</row>'
                         '<row r="3"><c r="A3" t="inlineStr"><is><t>Bob</t></is></c><c r="B3"><v>79007654321</v></c></row>')
    simple_xlsx(path, rows, styles=styles, shared_strings=shared_strings)


def entity_bomb(path):
    dtd = '<!DOCTYPE sst [<!ENTITY a "aaaaaaaaaa">' + ''.join(
        f'<!ENTITY {chr(98 + i)} "' + f'&{chr(97 + i)};' * 10 + '">' for i in range(8)) + ']>'
    sst = f'<?xml version="1.0"?>\n{dtd}<sst xmlns="{MAIN_NS}" count="1" uniqueCount="1"><si><t>&i;</t></si></sst>'
    rows = HEADER_ROW + '<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2"><v>1</v></c></row>'
    simple_xlsx(path, rows, shared_strings=sst)


def external_entity(path):
    sst = (f'<?xml version="1.0"?>\n<!DOCTYPE sst [<!ENTITY x SYSTEM "file:///etc/passwd">]>'
           f'<sst xmlns="{MAIN_NS}" count="1" uniqueCount="1"><si><t>&x;</t></si></sst>')
    rows = HEADER_ROW + '<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2"><v>1</v></c></row>'
    simple_xlsx(path, rows, shared_strings=sst)


# --- compound documents and BIFF ----------------------------------------------------------------------

def biff_record(kind, payload=b''):
    return struct.pack('<HH', kind, len(payload)) + payload


def compound_file(stream_name, stream, fat_patch=None):
    """A version-3 compound document holding one stream of at least 4096 bytes (no mini stream)."""
    stream = stream + b'\0' * max(0, 4096 - len(stream))
    stream += b'\0' * (-len(stream) % 512)
    n_stream = len(stream) // 512
    fat = [0xFFFFFFFD]                       # sector 0: the FAT itself
    fat.append(0xFFFFFFFE)                   # sector 1: the directory
    for i in range(n_stream):                # sectors 2…: the stream
        fat.append(2 + i + 1 if i + 1 < n_stream else 0xFFFFFFFE)
    if fat_patch:
        for index, value in fat_patch.items():
            fat[index] = value
    fat += [0xFFFFFFFF] * (128 - len(fat))
    header = bytearray(512)
    header[0:8] = bytes.fromhex('D0CF11E0A1B11AE1')
    struct.pack_into('<HHHHH', header, 24, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into('<IIIIIIII', header, 40, 0, 1, 1, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE)
    struct.pack_into('<I', header, 72, 0)
    struct.pack_into('<I', header, 76, 0)
    for i in range(1, 109):
        struct.pack_into('<I', header, 76 + 4 * i, 0xFFFFFFFF)

    def dir_entry(name, kind, start, size, child=0xFFFFFFFF):
        e = bytearray(128)
        encoded = name.encode('utf-16-le')
        e[0:len(encoded)] = encoded
        struct.pack_into('<HBB', e, 64, len(encoded) + 2, kind, 1)
        struct.pack_into('<III', e, 68, 0xFFFFFFFF, 0xFFFFFFFF, child)
        struct.pack_into('<II', e, 116, start, size)
        return bytes(e)
    directory = dir_entry('Root Entry', 5, 0xFFFFFFFE, 0, child=1) + dir_entry(stream_name, 2, 2, len(stream))
    directory += b'\0' * (512 - len(directory))
    return bytes(header) + struct.pack('<128I', *fat) + directory + stream


def biff8_stream(cells):
    bof = struct.pack('<HHHHII', 0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0)
    globals_ = biff_record(0x0809, bof)
    sheet_bof = biff_record(0x0809, struct.pack('<HHHHII', 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0))
    body = sheet_bof + cells + biff_record(0x000A)
    name = b'\x05\x00Sheet'                         # 5 characters, 8-bit
    start = len(globals_) + 4 + 6 + len(name) + 4    # after BOUNDSHEET and EOF
    globals_ += biff_record(0x0085, struct.pack('<IBB', start, 0, 0) + name)
    globals_ += biff_record(0x000A)
    return globals_ + body


def label_cell(row, col, text):
    return biff_record(0x0204, struct.pack('<HHHH', row, col, 15, len(text)) + b'\x00' + text.encode('latin-1'))


# --- the cases ------------------------------------------------------------------------------------

def run(binary, args, **kw):
    def limits():
        resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))
        resource.setrlimit(resource.RLIMIT_CPU, (CPU_SECONDS, CPU_SECONDS))
    start = time.monotonic()
    proc = subprocess.run([binary] + args, capture_output=True, preexec_fn=limits, timeout=WALL_SECONDS,
                          env=dict(os.environ, LC_ALL='C.UTF-8'), **kw)
    proc.seconds = time.monotonic() - start
    return proc


def expect(cond, what):
    if not cond:
        raise AssertionError(what)


def fails_cleanly(proc, message_part=None):
    err = proc.stderr.decode('utf-8', 'replace')
    expect(proc.returncode == 1, f'exit status {proc.returncode}, expected 1; stderr: {err[:300]}')
    expect(err.strip() != '', 'no error message')
    if message_part is not None:
        expect(message_part in err, f'message {err.strip()[:300]!r} lacks {message_part!r}')


def succeeds(proc):
    err = proc.stderr.decode('utf-8', 'replace')
    expect(proc.returncode == 0, f'exit status {proc.returncode}, expected 0; stderr: {err[:300]}')


def warnings(proc):
    return [l for l in proc.stderr.decode('utf-8', 'replace').splitlines() if 'warning' in l]


def is_utf8(data):
    try:
        data.decode('utf-8')
        return True
    except UnicodeDecodeError:
        return False


def case_inflate_bomb(binary, d):
    p = os.path.join(d, 'bomb.xlsx')
    xlsx_with_inflated_sheet(p, 300 << 20)
    fails_cleanly(run(binary, [p, os.path.join(d, 'out.vcf')]), 'not a valid spreadsheet file')


def case_lying_size(binary, d):
    p = os.path.join(d, 'lying.xlsx')
    xlsx_with_inflated_sheet(p, 300 << 20)
    patch_declared_size(p, 'xl/worksheets/sheet1.xml', 1024)
    fails_cleanly(run(binary, [p, os.path.join(d, 'out.vcf')]), 'not a valid spreadsheet file')


def case_overlapping_entries(binary, d):
    p = os.path.join(d, 'overlap.xlsx')
    overlapping_zip(p, 2000)
    fails_cleanly(run(binary, [p, os.path.join(d, 'out.vcf')]), 'not a valid spreadsheet file')


def case_thirty_thousand_empty_sheets(binary, d):
    p = os.path.join(d, 'sheets.xlsx')
    many_empty_sheets(p, 30000)
    out = os.path.join(d, 'out.vcf')
    succeeds(run(binary, [p, out]))
    expect(open(out, 'rb').read().count(b'BEGIN:VCARD') == 2, 'two cards expected')


def case_sheets_sharing_one_big_part(binary, d):
    p = os.path.join(d, 'shared.xlsx')
    sheets_sharing_one_part(p, 2000, 20000)
    out = os.path.join(d, 'out.vcf')
    succeeds(run(binary, [p, out]))
    expect(open(out, 'rb').read().count(b'BEGIN:VCARD') == 2, 'two cards expected')


def case_many_format_sections(binary, d):
    p = os.path.join(d, 'sections.xlsx')
    many_section_format(p, 100000)
    out = os.path.join(d, 'out.vcf')
    succeeds(run(binary, [p, out]))
    expect(b'BEGIN:VCARD' in open(out, 'rb').read(), 'a card expected')


def case_bad_cells(binary, d):
    styles = styles_xml([], [0])
    sst = f'<?xml version="1.0"?>\n<sst xmlns="{MAIN_NS}" count="1" uniqueCount="1"><si><t>x</t></si></sst>'
    variants = {
        'style-past-styles': ('<c r="B2" s="99"><v>79001234567</v></c>', styles, None),
        'string-past-table': ('<c r="B2" t="s"><v>1</v></c>', None, sst),
        'unknown-type': ('<c r="B2" t="zz"><v>1</v></c>', None, None),
        'unknown-error': ('<c r="B2" t="e"><v>#WHAT?</v></c>', None, None),
        'undefined-number-format': ('<c r="B2" s="1"><v>79001234567</v></c>', styles_xml([], [0, 200]), None),
    }
    for name, (cell, st, ss) in variants.items():
        p = os.path.join(d, name + '.xlsx')
        bad_cell_workbook(p, cell, st, ss)
        out = os.path.join(d, name + '.vcf')
        proc = run(binary, [p, out])
        try:
            expect(proc.returncode == 0, f'exit status {proc.returncode}; stderr: {proc.stderr[:300]!r}')
            expect(open(out, 'rb').read().count(b'BEGIN:VCARD') == 2, 'two cards expected')
            expect(warnings(proc), 'a warning on stderr expected')
        except AssertionError as e:
            raise AssertionError(f'{name}: {e}')


def case_entity_bomb_and_external_entity(binary, d):
    for maker in (entity_bomb, external_entity):
        p = os.path.join(d, maker.__name__ + '.xlsx')
        maker(p)
        proc = run(binary, ['--preview', p])
        expect(proc.returncode in (0, 1), f'{maker.__name__}: exit status {proc.returncode}')
        expect(b'root:' not in proc.stdout, f'{maker.__name__}: a file outside the workbook was read')
        expect(len(proc.stdout) < 100000, f'{maker.__name__}: entities were expanded')


def case_million_columns_pro(binary, d):
    p = os.path.join(d, 'wide.csv')
    n = 1000000
    with open(p, 'w') as f:
        f.write(';'.join(f'h{i}' for i in range(n)) + '\n')
        f.write(';'.join(str(i % 10) for i in range(n)) + '\n')
    out = os.path.join(d, 'out.vcf')
    succeeds(run(binary, ['--pro', p, out]))
    expect(open(out, 'rb').read().count(b'\n') > n, 'every column written')


def case_control_characters_to_xlsx(binary, d):
    p = os.path.join(d, 'controls.vcf')
    weird = 'a\x01b\x08c\x0bd\x1fe\uFFFEf\uFFFFg'
    with open(p, 'w', encoding='utf-8', newline='') as f:
        f.write(f'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:{weird}\r\nNOTE:x_x0041_y\r\nEND:VCARD\r\n')
    out = os.path.join(d, 'out.xlsx')
    succeeds(run(binary, [p, out]))
    with zipfile.ZipFile(out) as z:
        for name in z.namelist():
            if name.endswith('.xml') or name.endswith('.rels'):
                xml.dom.minidom.parseString(z.read(name))
    proc = run(binary, ['--preview', out])
    succeeds(proc)
    text = proc.stdout.decode('utf-8')
    expect(weird in text, f'control characters did not read back: {text!r}')
    expect('x_x0041_y' in text, f'a literal escape did not read back: {text!r}')


def case_output_is_input(binary, d):
    src = os.path.join(d, 'in.csv')
    original = b'Name;Phone\nAnn;123\n'
    os.mkdir(os.path.join(d, 'sub'))
    os.symlink(src, os.path.join(d, 'link.csv'))
    for target in (src, os.path.join(d, 'sub', '..', 'in.csv'), os.path.join(d, 'link.csv'), os.path.join(d, 'hard.csv')):
        open(src, 'wb').write(original)
        hard = os.path.join(d, 'hard.csv')
        if os.path.exists(hard):
            os.remove(hard)
        os.link(src, hard)
        proc = run(binary, [src, target])
        fails_cleanly(proc)
        expect(open(src, 'rb').read() == original, f'{target}: the input was changed')


def case_rows_past_sheet_limit(binary, d):
    p = os.path.join(d, 'many.vcf')
    with open(p, 'w') as f:
        card = 'BEGIN:VCARD\nVERSION:3.0\nFN:P{0}\nEND:VCARD\n'
        for i in range(1100000):
            f.write(card.format(i))
    out = os.path.join(d, 'out.xlsx')
    proc = run(binary, [p, out])
    succeeds(proc)
    said = ' '.join(warnings(proc)).replace(' ', '').replace('\u00a0', '').replace(',', '')
    expect('51425' in said, f'the dropped contacts are not reported: {warnings(proc)}')


def case_columns_past_sheet_limit(binary, d):
    p = os.path.join(d, 'wide.vcf')
    with open(p, 'w') as f:
        f.write('BEGIN:VCARD\nVERSION:3.0\nFN:Wide\n')
        for i in range(100000):
            f.write(f'X-P{i}:v\n')
        f.write('END:VCARD\n')
    out = os.path.join(d, 'out.xlsx')
    proc = run(binary, [p, out])
    succeeds(proc)
    expect(warnings(proc), 'the dropped columns are not reported')


def case_forced_utf8_on_other_bytes(binary, d):
    p = os.path.join(d, 'cp1251.csv')
    open(p, 'wb').write(b'Name;Phone\n' + 'Иван;123\n'.encode('cp1251') + b'\xff\xfe;1\n')
    out = os.path.join(d, 'out.vcf')
    succeeds(run(binary, ['-e', 'utf8', p, out]))
    data = open(out, 'rb').read()
    expect(is_utf8(data), 'the written VCF is not UTF-8')
    expect('\uFFFD'.encode() in data, 'no replacement character')


def case_compound_file_loops(binary, d):
    cells = label_cell(0, 0, 'Name') + label_cell(1, 0, 'Ann')
    looping = compound_file('Workbook', biff8_stream(cells), fat_patch={3: 2})
    p = os.path.join(d, 'loop.xls')
    open(p, 'wb').write(looping)
    fails_cleanly(run(binary, [p, os.path.join(d, 'out.vcf')]))


def case_short_and_lying_biff_records(binary, d):
    variants = {
        'short-label': biff_record(0x0204, b'\x00\x00'),
        'huge-string': biff_record(0x0204, struct.pack('<HHHH', 1, 0, 15, 0xFFFF) + b'\x00ab'),
        'huge-sst': biff_record(0x00FC, struct.pack('<II', 0x7FFFFFFF, 0x7FFFFFFF)),
    }
    for name, record in variants.items():
        cells = label_cell(0, 0, 'Name') + record + label_cell(1, 0, 'Ann')
        p = os.path.join(d, name + '.xls')
        open(p, 'wb').write(compound_file('Workbook', biff8_stream(cells)))
        proc = run(binary, ['--preview', p])
        expect(proc.returncode in (0, 1), f'{name}: exit status {proc.returncode}')


def case_million_property_vcard(binary, d):
    p = os.path.join(d, 'props.vcf')
    with open(p, 'w') as f:
        f.write('BEGIN:VCARD\nVERSION:3.0\nFN:Many\n')
        f.write('TEL:1\n' * 1000000)
        f.write('END:VCARD\n')
    out = os.path.join(d, 'out.csv')
    proc = run(binary, [p, out])
    expect(proc.returncode in (0, 1), f'exit status {proc.returncode}')


def case_half_a_million_cards_of_one_contact_merged(binary, d):
    p = os.path.join(d, 'one.csv')
    with open(p, 'w') as f:
        f.write('ФИО;Телефон;Адрес;Примечание\n')
        for i in range(500000):
            f.write(f'Иван Петров;+7 916 123-45-67;ул. Ленина, {i};клиент\n')
    out = os.path.join(d, 'out.vcf')
    proc = run(binary, ['--merge-duplicates', p, out])
    succeeds(proc)
    text = open(out, encoding='utf-8').read()
    expect(text.count('BEGIN:VCARD') == 1, 'not one card')
    expect(text.count('\nADR') == 500000, 'an address lost')
    expect(text.count('\nNOTE:клиент\n') == 1, 'not one note')
    expect(len(warnings(proc)) == 1, 'no warning of the merge')


SPREADSHEETML_OPEN = ('<?xml version="1.0"?>\n<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet" '
                      'xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">')


def preview_lines(proc):
    return proc.stdout.decode('utf-8', 'replace').splitlines()


def case_html_spans_and_nesting(binary, d):
    # A million rows each spanning the most rows and columns a browser allows, inside tables nested
    # ten thousand deep, with a comment, a quote and a script that never end: bounded work.
    p = os.path.join(d, 'spans.xls')
    with open(p, 'w') as f:
        f.write('<table>' * 10000 + '<tr><td>Имя<td>Телефон\n')
        for i in range(1000000):
            f.write(f'<tr><td rowspan=65534 colspan=1000>P{i}\n')
        f.write('<td title="never closed><!-- never closed <script> never closed')
    out = os.path.join(d, 'out.vcf')
    proc = run(binary, ['--preview', p])
    succeeds(proc)
    headers = preview_lines(proc)[1]
    expect(headers.startswith('headers\tИмя\tТелефон\t'), f'unexpected headers: {headers[:100]}')
    succeeds(run(binary, [p, out]))


def case_html_without_table(binary, d):
    p = os.path.join(d, 'page.html')
    with open(p, 'w') as f:
        f.write('<html><body>' + '<p>text &amp; more' * 200000 + '</body></html>')
    fails_cleanly(run(binary, [p, os.path.join(d, 'out.vcf')]), 'holds no table')


def case_markup_million_tables_and_sheets(binary, d):
    # A sheet per table or worksheet, up to a bound: the first ones are read, the rest left out.
    for name, one in (('tables.html', '<table><tr><td>Имя<tr><td>Иван</table>'),
                      ('sheets.xml', '<Worksheet><Table><Row><Cell><Data ss:Type="String">Имя</Data></Cell></Row>'
                                     '<Row><Cell><Data ss:Type="String">Иван</Data></Cell></Row></Table></Worksheet>')):
        p = os.path.join(d, name)
        with open(p, 'w') as f:
            f.write(SPREADSHEETML_OPEN if name.endswith('.xml') else '<html>')
            f.write(one * 1000000)
            f.write('</Workbook>' if name.endswith('.xml') else '')
        out = os.path.join(d, 'out.vcf')
        proc = run(binary, [p, out])
        succeeds(proc)
        expect(open(out, 'rb').read().count(b'BEGIN:VCARD') == 1, 'one card expected')
        expect(any('4096' in w for w in warnings(proc)), f'the sheets left out are not reported: {warnings(proc)[:3]}')


def case_spreadsheetml_million_styled_rows(binary, d):
    # LibreOffice's export of a sheet with a styled column: a million rows of one empty cell each;
    # the preview reads the first rows only and the conversion holds no empty cells.
    p = os.path.join(d, 'styled.xml')
    with open(p, 'w') as f:
        f.write(SPREADSHEETML_OPEN + '<Styles><Style ss:ID="ce1"><NumberFormat ss:Format="Fixed"/></Style></Styles>'
                '<Worksheet ss:Name="S"><Table><Row><Cell><Data ss:Type="String">Имя</Data></Cell>'
                '<Cell><Data ss:Type="String">Телефон</Data></Cell></Row>'
                '<Row><Cell><Data ss:Type="String">Иван</Data></Cell><Cell ss:StyleID="ce1">'
                '<Data ss:Type="Number">79161234567</Data></Cell></Row>')
        f.write('<Row ss:Height="12.816"><Cell ss:Index="7" ss:StyleID="ce1"/></Row>' * 1000000)
        f.write('</Table></Worksheet></Workbook>')
    proc = run(binary, ['--preview', p])
    succeeds(proc)
    expect(preview_lines(proc)[2] == 'row\tИван\t79161234567.00', f'unexpected preview: {preview_lines(proc)[:3]}')
    succeeds(run(binary, [p, os.path.join(d, 'out.vcf')]))


def case_spreadsheetml_lying_indexes(binary, d):
    # Indexes and spans past every limit, a style that is its own parent, a million merges.
    p = os.path.join(d, 'lying.xml')
    with open(p, 'w') as f:
        f.write(SPREADSHEETML_OPEN + '<Styles><Style ss:ID="a" ss:Parent="b"/><Style ss:ID="b" ss:Parent="a"/></Styles>'
                '<Worksheet ss:Name="S"><Table><Row><Cell><Data ss:Type="String">Имя</Data></Cell></Row>'
                '<Row ss:Index="99999999999999999999" ss:Span="9223372036854775807"><Cell ss:Index="-5"/></Row>'
                '<Row ss:Index="2"><Cell ss:Index="18446744073709551617" ss:StyleID="a"><Data ss:Type="Number">1</Data></Cell>'
                '<Cell ss:Index="1" ss:StyleID="a"><Data ss:Type="String">Иван</Data></Cell></Row>')
        f.write('<Row><Cell ss:MergeAcross="16383" ss:MergeDown="1048575"><Data ss:Type="String">x</Data></Cell></Row>' * 200000)
        f.write('</Table></Worksheet></Workbook>')
    proc = run(binary, ['--preview', p])
    succeeds(proc)
    succeeds(run(binary, [p, os.path.join(d, 'out.vcf')]))


CASES = [(name[5:], fn) for name, fn in sorted(globals().items()) if name.startswith('case_')]


def main():
    if sys.argv[1:] == ['--list']:
        print(';'.join(name for name, _ in CASES))
        return
    binary, wanted = sys.argv[1], set(sys.argv[2:])
    failed = 0
    for name, fn in CASES:
        if wanted and name not in wanted:
            continue
        with tempfile.TemporaryDirectory(prefix='tessaro-hostile-') as d:
            start = time.monotonic()
            try:
                fn(binary, d)
                print(f'ok    {name} ({time.monotonic() - start:.1f} s)')
            except Exception as e:  # any failure of a case, including unreadable outputs
                failed += 1
                print(f'FAIL  {name}: {e}')
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
