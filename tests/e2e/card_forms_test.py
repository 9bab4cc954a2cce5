#!/usr/bin/python3
"""Converts every contact export under tests/fixtures/contacts/e2e/ and tests/fixtures/cards/forms/
(with the arguments of its case)
into each card form tessaro-convert writes - vCard 2.1 in UTF-8 and in Windows-1251, 4.0, and one
file per contact in a folder and in a .zip - and reads each back with two independent vCard readers:
python3-vobject and Evolution's parser (the evcard_dump helper, when it was built). Every value the
same reader finds in the vCard 3.0 card must be found in its field of the other form, under the name
and in the form that version gives it (X-NICKNAME in 2.1, 19850412 for a 4.0 BDAY, the LABEL parameter
of a 4.0 address, ...), with the same TYPE values; nothing else may appear but KIND.

Usage: card_forms_test.py TESSARO_CONVERT FIXTURES_DIR [EVCARD_DUMP]
"""
import glob
import json
import os
import subprocess
import sys
import tempfile
import zipfile

import vobject

PROPERTIES_21 = {"FN", "N", "PHOTO", "BDAY", "ADR", "LABEL", "TEL", "EMAIL", "MAILER", "TZ", "GEO", "TITLE",
                 "ROLE", "LOGO", "AGENT", "ORG", "NOTE", "REV", "SOUND", "URL", "UID", "KEY", "VERSION"}
RENAMES_40 = {"NAME": "X-NAME", "MAILER": "X-MAILER", "PROFILE": "X-PROFILE", "CLASS": "X-CLASS",
              "SORT-STRING": "X-SORT-STRING", "X-ANNIVERSARY": "ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY": "ANNIVERSARY"}
MESSENGERS_40 = {"X-JABBER": "xmpp:", "X-SKYPE": "skype:", "X-SKYPE-USERNAME": "skype:", "X-ICQ": "icq:",
                 "X-AIM": "aim:", "X-MSN": "msnim:", "X-YAHOO": "ymsgr:", "X-GADUGADU": "gg:", "X-GOOGLE-TALK": "xmpp:"}
NOT_TYPES = {"CHARSET", "ENCODING", "VALUE", "LABEL", "PREF"}

FORMS = [
    # name, extra arguments, output name, version, one file per contact
    ("2.1-utf8", ["--vcard", "2.1"], "out.vcf", "2.1", False),
    ("2.1-cp1251", ["--vcard", "2.1", "--vcard-charset", "cp1251"], "out.vcf", "2.1", False),
    ("4.0", ["--vcard", "4.0"], "out.vcf", "4.0", False),
    ("folder-2.1", ["--one-file-per-contact", "--vcard", "2.1"], "cards", "2.1", True),
    ("zip-4.0", ["--one-file-per-contact", "--vcard", "4.0"], "cards.zip", "4.0", True),
    ("folder-3.0", ["--one-file-per-contact"], "cards", "3.0", True),
    # The targets whose cards hold the same values as plain 3.0 (CR LF, an empty line after a photo;
    # one file per contact with CHARSET=UTF-8).
    ("android", ["--for", "android"], "out.vcf", "3.0", False),
    ("outlook", ["--for", "outlook"], "cards", "3.0", True),
]


def trimmed(values):
    # A line break is CR LF in 2.1 and LF in the other versions: one and the same here.
    values = [v.replace("\r\n", "\n") if isinstance(v, str) else v for v in values]
    while values and values[-1] == "":
        values.pop()
    return tuple(values)


def flat(value):
    """A value as a tuple of components, list items joined by ','."""
    if isinstance(value, (vobject.vcard.Name, vobject.vcard.Address)):
        names = ("family", "given", "additional", "prefix", "suffix") if isinstance(value, vobject.vcard.Name) \
            else ("box", "extended", "street", "city", "region", "code", "country")
        parts = [getattr(value, name) for name in names]
        return trimmed(",".join(p) if isinstance(p, list) else p for p in parts)
    if isinstance(value, list):
        return trimmed(value)
    return trimmed([value])


def vobject_cards(text):
    """[(name, types, value, params)] per card, as python3-vobject reads them."""
    cards = []
    for card in vobject.readComponents(text, allowQP=True):
        props = []
        for line in card.getChildren():
            name = line.name.upper()
            if name == "VERSION":
                continue
            types = {t.lower() for t in line.params.get("TYPE", [])} | {t.lower() for t in line.singletonparams}
            if line.params.get("PREF"):
                types.add("pref")
            types -= {"quoted-printable"}
            value = line.value
            if name == "CATEGORIES":
                value = [",".join(value)]
            props.append((name, frozenset(types), flat(value), {k.upper(): v for k, v in line.params.items()}))
        cards.append(props)
    return cards


def evcard_cards(dump, path):
    """The same, as Evolution's parser reads them."""
    run = subprocess.run([dump, path], capture_output=True, text=True, check=True)
    cards = []
    for line in run.stdout.splitlines():
        props = []
        for prop in json.loads(line):
            name = prop["name"].upper()
            if name == "VERSION":
                continue
            params = {k.upper(): v for k, v in prop["params"].items()}
            types = {t.lower() for t in params.get("TYPE", [])}
            types |= {k.lower() for k, v in params.items() if not v and k not in NOT_TYPES}
            if params.get("PREF"):
                types.add("pref")
            values = prop["values"]
            if name == "CATEGORIES":
                values = [",".join(values)]
            props.append((name, frozenset(types), trimmed(values), params))
        cards.append(props)
    return cards


def expected_in(version, props):
    """What the reference properties (read from 3.0) become in `version`: (name, types, value) and
    the LABEL texts that must ride on an address of their TYPE."""
    result, labels = [], []
    for name, types, value, _ in props:
        if version == "2.1":
            if name not in PROPERTIES_21 and not name.startswith("X-"):
                name = "X-" + name
        elif version == "4.0":
            name = RENAMES_40.get(name, name)
            if name in MESSENGERS_40:
                text = value[0] if value else ""
                scheme = MESSENGERS_40[name]
                name, value = "IMPP", (text if ":" in text else scheme + text,)
            elif name in ("BDAY", "ANNIVERSARY") and value:
                text = value[0]
                if len(text) == 10 and text[4] == "-" and text[7] == "-":
                    value = (text.replace("-", ""),)
                elif len(text) == 7 and text.startswith("--") and text[4] == "-":
                    value = ("--" + text[2:4] + text[5:7],)
            elif name == "LABEL":
                labels.append((types, value[0] if value else ""))
                continue
        result.append((name, types, value))
    return result, labels


def compare(where, version, reference, form):
    failures = 0
    expected, labels = expected_in(version, reference)
    got = []
    for name, types, value, params in form:
        if name == "KIND" and version == "4.0":
            continue
        label = params.get("LABEL")
        if version == "4.0" and name == "ADR" and label:
            text = label[0].replace("^n", "\n").replace("^'", '"').replace("^^", "^")
            if (types, text) in labels:
                labels.remove((types, text))
                if value == ():  # an address of its own, carrying only the label
                    continue
            else:
                print("%s: LABEL %r of type %s not expected" % (where, text, sorted(types)))
                failures += 1
        got.append((name, types, value))
    for item in expected:
        if item in got:
            got.remove(item)
        else:
            print("%s: missing %r" % (where, item))
            failures += 1
    for item in got:
        print("%s: unexpected %r" % (where, item))
        failures += 1
    for label in labels:
        print("%s: label not on an address: %r" % (where, label))
        failures += 1
    return failures


def run_case(binary, case_dir, extra, output):
    args = []
    with open(os.path.join(case_dir, "args"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("@TMP@"):
                line = output
            args.append(line.replace("@CASE@", case_dir))
    return subprocess.run([binary] + extra + args, capture_output=True, text=True)


def files_of(output, one_file, tmp):
    """The card files written: the one file, the files of the folder, or those of the archive."""
    if not one_file:
        return [output]
    folder = output
    if output.endswith(".zip"):
        folder = os.path.join(tmp, "unzipped")
        with zipfile.ZipFile(output) as archive:
            archive.extractall(folder)
    return sorted(glob.glob(os.path.join(folder, "*.vcf")))


def read_all(readers, files):
    """Per reader, the cards of all files, in order."""
    result = {}
    for reader_name, read in readers.items():
        cards = []
        for path in files:
            cards.extend(read(path))
        result[reader_name] = cards
    return result


def card_key(props):
    return sorted((n, tuple(sorted(t)), v) for n, t, v, _ in props)


def main():
    binary, fixtures = sys.argv[1], sys.argv[2]
    dump = sys.argv[3] if len(sys.argv) > 3 else None
    readers = {"vobject": lambda path: vobject_cards(open(path, encoding="latin-1" if "cp1251" in path else "utf-8",
                                                          newline="").read())}
    if dump:
        readers["evolution"] = lambda path: evcard_cards(dump, path)
    failures = 0
    cases = sorted(d for pattern in (("contacts", "e2e", "*"), ("cards", "forms", "*"))
                   for d in glob.glob(os.path.join(fixtures, *pattern))
                   if any(glob.glob(os.path.join(d, "*." + ext)) for ext in ("csv", "xls", "xlsx")))
    checked = refused = 0
    for case_dir in cases:
        case = os.path.basename(case_dir)
        with tempfile.TemporaryDirectory() as tmp:
            reference_path = os.path.join(tmp, "reference.vcf")
            run = run_case(binary, case_dir, [], reference_path)
            if run.returncode != 0:
                print("%s: reference: exit %d: %s" % (case, run.returncode, run.stderr))
                failures += 1
                continue
            reference = read_all(readers, [reference_path])
            with open(reference_path, encoding="utf-8") as f:
                reference_text = f.read()
            for form, extra, output_name, version, one_file in FORMS:
                where = "%s %s" % (case, form)
                output = os.path.join(tmp, form + "-" + output_name)
                run = run_case(binary, case_dir, extra, output)
                if "cp1251" in form:
                    try:
                        reference_text.encode("cp1251")
                    except UnicodeEncodeError:
                        # A character Windows-1251 cannot hold: an error, and no output.
                        if run.returncode != 1 or "Windows-1251" not in run.stderr or os.path.exists(output):
                            print("%s: expected the Windows-1251 error, got exit %d: %s" % (where, run.returncode, run.stderr))
                            failures += 1
                        refused += 1
                        continue
                if run.returncode != 0:
                    print("%s: exit %d: %s" % (where, run.returncode, run.stderr))
                    failures += 1
                    continue
                files = files_of(output, one_file, tmp)
                try:
                    got = read_all(readers, [output] if not one_file else files)
                except Exception as error:  # a card a reader cannot read is the failure this test is for
                    print("%s: does not read: %s" % (where, error))
                    failures += 1
                    continue
                checked += 1
                for reader_name, cards in got.items():
                    expected_cards = reference[reader_name]
                    if one_file:
                        # A file per card, in no particular order: matched by what they hold.
                        if len(files) != len(expected_cards):
                            print("%s: %d files for %d cards" % (where, len(files), len(expected_cards)))
                            failures += 1
                        cards = sorted(cards, key=lambda c: [p[2] for p in c if p[0] == "FN"])
                        expected_cards = sorted(expected_cards, key=lambda c: [p[2] for p in c if p[0] == "FN"])
                    if len(cards) != len(expected_cards):
                        print("%s %s: %d cards, expected %d" % (where, reader_name, len(cards), len(expected_cards)))
                        failures += 1
                        continue
                    for i, (card, expected) in enumerate(zip(cards, expected_cards)):
                        failures += compare("%s %s card %d" % (where, reader_name, i + 1), version, expected, card)
    print("%d cases, %d forms read back, %d refused for Windows-1251; readers: %s" %
          (len(cases), checked, refused, ", ".join(readers)))
    print("%d failure(s)" % failures)
    if not cases or not checked:
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
