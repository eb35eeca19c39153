#!/usr/bin/env python3
"""Input that tries to break the program, through the command line as it arrives from members'
lists, bank data and other programs.

Names with quotes, ";", "&", "<", ">" and letters beyond Latin-1 go through the person import, the
lists, the mail-merge export, the invoices and the direct-debit file; a name of 10,000 characters
is refused with a message; file arguments that would leave the start directory or land in the data
are refused; a database locked by another program is reported as busy and never "repaired"; two
runs on one association at once leave it whole.

Usage: hostile_test.py PLVX_CLI [--schemas DIR]
"""
import argparse
import csv
import io
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

from plvx_year import BANK, CASH, Year

HOSTILE = [
    # name, first name: each must come back exactly where text is kept as text
    ('O\'Brien & Söhne', 'Jean-"Luc"'),
    ('Semi;Kolon', 'A<b>c'),
    ('Zürich-Łódź', 'Ærøskøbing'),
    ('Mc<Kay>', 'Anna & Paul'),
]
LONG_NAME = "X" * 10000


def hostile_file(path, rows):
    out = io.StringIO()
    w = csv.writer(out, delimiter=";", lineterminator="\r\n")
    w.writerow(["Name", "Vorname", "Strasse", "PLZ", "Ort", "Mitglied", "Eintrittsdatum", "Beitragsschluessel",
                "Zahlungsartschluessel", "IBAN", "BIC", "MandatID", "Bankname"])
    for i, (name, first) in enumerate(rows):
        w.writerow([name, first, f"Weg {i + 1}", "04109", "Leipzig", "ja", "01.01.2020", "a", "l",
                    "DE89370400440532013000", "COBADEFFXXX", f"MANDAT-{i + 1:03d}", "Bank & Co"])
    with open(path, "w", encoding="utf-8") as f:
        f.write(out.getvalue())


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, check=True).stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--schemas", default=os.environ.get("PLVX_SEPA_SCHEMA_DIR", ""))
    args = ap.parse_args()
    root = tempfile.mkdtemp(prefix="plvx-hostile-")
    try:
        hostile(Year(os.path.abspath(args.cli), root, args.schemas, verein="Feind"))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("Feindliche Eingaben abgewehrt.")


def hostile(y):
    y.step = "Verein"
    y.run("demo", "--members", 30, "--seed", 9, "--stammdaten")
    y.run("start")
    y.run("account", "add", BANK, "--year", 2026, "--name", "Bank")
    y.run("account", "add", CASH, "--year", 2026, "--name", "Kasse")
    y.run("payment-accounts", "set", BANK, BANK, CASH, CASH)
    y.run("closing", "confirm", "b", "--year", 2026)

    y.step = "Import"
    too_long = os.path.join(y.root, "lang.csv")
    hostile_file(too_long, HOSTILE + [(LONG_NAME, "Erika")])
    before = y.scalar("SELECT count(*) FROM PERSON")
    p = y.run("import", "persons", too_long, ok=False)
    y.expect(p.returncode == 1, f"der 10.000 Zeichen lange Name wurde nicht abgelehnt: {p.stdout}")
    y.expect("länger als" in p.stderr, f"keine verständliche Meldung: {p.stderr}")
    y.expect(y.scalar("SELECT count(*) FROM PERSON") == before, "eine abgelehnte Datei hat etwas eingelesen")
    good = os.path.join(y.root, "feind.csv")
    hostile_file(good, HOSTILE)
    y.run("import", "persons", good)
    with y.database() as db:
        stored = set(db.execute("SELECT Name, Vorname FROM PERSON").fetchall())
    for pair in HOSTILE:
        y.expect(pair in stored, f"{pair} nicht unverändert gespeichert")

    y.step = "Listen"
    pdf = os.path.join(y.root, "adressen.pdf")
    y.run("list", "adressen", "--pdf", pdf)
    text = pdf_text(pdf)
    for name, _ in HOSTILE:
        y.expect(name in text, f"{name!r} fehlt in der Adressliste")

    y.step = "Export"
    export = os.path.join(y.root, "adressen.txt")
    y.run("export", "adressen", export)
    with open(export, encoding="cp1252", errors="replace", newline="") as f:
        rows = list(csv.reader(f, delimiter=";"))
    cells = {c for row in rows for c in row}
    for name, first in HOSTILE:
        if all(ord(ch) < 256 or ch in "Łł" for ch in name):
            encodable = name.encode("cp1252", errors="replace").decode("cp1252")
            y.expect(encodable in cells, f"{name!r} kommt aus der Exportdatei nicht als eine Zelle zurück")

    y.step = "Rechnungen und Lastschrift"
    y.today = "01.11.2026"
    y.run("invoices", "create", "--date", "01.11.2026")
    pdf = os.path.join(y.root, "rechnungen.pdf")
    y.run("invoices", "print", "--pdf", pdf)
    text = pdf_text(pdf)
    y.expect("Mc<Kay>" in text and "O'Brien & Söhne" in text, "feindliche Namen fehlen auf den Rechnungen")
    y.run("sepa", "create", "L", "--due", "20.11.2026")
    xml = [os.path.join(d, n) for d, _, ns in os.walk(y.root) for n in ns if n.lower().endswith(".xml")]
    y.expect(len(xml) == 1, f"{len(xml)} Lastschriftdateien")
    y.check_sepa(xml[0])
    y.check_invariants(2026)

    y.step = "Dateinamen"
    for args in (["--verein", "../draussen", "check"], ["report", "../../../etc/passwd", "X", "--pdf", "x.pdf"],
                 ["list", "adressen", "--pdf", os.path.join(y.root, "Feind", "Daten", "liste.pdf")],
                 ["backup", "--suffix", "/../../weg"]):
        cmd = [y.cli_path, "--root", y.root, "--verein", y.verein, "--today", y.today] + args
        p = subprocess.run(cmd, capture_output=True, text=True)
        y.expect(p.returncode in (1, 2), f"{args} wurde angenommen")
        y.expect(p.stderr.strip() != "", f"{args} ohne Meldung abgelehnt")
    y.expect(not os.path.exists(os.path.join(y.root, "Feind", "Daten", "liste.pdf")), "eine Liste liegt in den Daten")

    y.step = "Gesperrte Datenbank"
    db = sqlite3.connect(os.path.join(y.root, "Feind", "Daten", "plvx.db"), timeout=0, isolation_level=None)
    db.execute("BEGIN EXCLUSIVE")
    started = time.monotonic()
    p = y.run("check", ok=False)
    db.execute("ROLLBACK")
    db.close()
    y.expect(p.returncode == 1, "eine gesperrte Datenbank wurde als in Ordnung gemeldet")
    y.expect("anderen Programm benutzt" in p.stderr, f"keine Meldung „belegt“: {p.stderr}")
    dasi = os.path.join(y.root, "Feind", "DaSi")
    y.expect("Fehlerhaft" not in p.stderr and not any("DB Defekt" in d for d in os.listdir(dasi)),
             "eine belegte Datenbank wurde als beschädigt behandelt")
    y.expect(time.monotonic() - started < 60, "die Prüfung hat nicht aufgegeben")
    y.run("check")

    y.step = "Zwei Läufe zugleich"
    y.today = "01.12.2026"
    first = subprocess.Popen(y.command() + ["voucher", "add", "--year", "2026", "--date", "01.12.2026", "--konto",
                                            "5100", "--gegenkonto", str(BANK), "--betrag", "10,00", "--seite", "s"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    second = y.run("levy", "add", "--name", "Zugleich", "--betrag", "1,00", ok=False)
    out, err = first.communicate()
    for code, text in ((first.returncode, err), (second.returncode, second.stderr)):
        y.expect(code == 0 or "anderen Programm benutzt" in text, f"ein gleichzeitiger Lauf endete unklar: {text}")
    y.run("check")
    y.check_invariants(2026)


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        print(f"FEHLER {e}", file=sys.stderr)
        sys.exit(1)
