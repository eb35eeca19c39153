#!/usr/bin/env python3
"""The demo association a new treasurer looks around in before trusting the program: it has lived
its first year, and everything it shows must be true.

Checked with readers of its own: SQLite read directly, `ledger` on the exported journals, xmllint
on the direct-debit file. The books: `check` is clean, every account's bookings agree with ledger in
both years, the receivables equal what the invoices still have open, each invoice equals its lines.
The people: exactly the members asked for, nobody joined before 16 or married before 18, no child
born to a parent under 16. What the windows list is there: meters, readings of both years, the
settlements, invoices, payments, a returned debit, vouchers, statements, the SEPA file, a bank
statement booked and one waiting with lines to book and to decide. And the same
seed on the same day gives the same association, another seed another.

Usage: demo_test.py PLVX_CLI --schemas DIR
"""
import argparse
import datetime
import os
import shutil
import sqlite3
import sys
import tempfile
from decimal import Decimal

from plvx_year import RECEIVABLES, Year, money

TODAY = "01.03.2026"
LAST, THIS = 2025, 2026
MEMBERS = 120


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--schemas", default=os.environ.get("PLVX_SEPA_SCHEMA_DIR", ""))
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="plvx-demo-")
    try:
        y = demo(args, work, "a", seed=4)
        check_books(y)
        check_people(y)
        check_lists(y)
        check_seed(y, demo(args, work, "b", seed=4), demo(args, work, "c", seed=5))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("Demoverein geprüft.")


def demo(args, work, name, seed):
    root = os.path.join(work, name)
    os.makedirs(root)
    y = Year(os.path.abspath(args.cli), root, args.schemas, verein="Demo")
    y.today = TODAY
    y.step = f"Demoverein {name}"
    out = y.run("demo", "--members", MEMBERS, "--seed", seed).stdout
    y.expect(f"{MEMBERS} Mitglieder" in out, out)
    return y


def check_books(y):
    y.step = "Bücher"
    out = y.run("check").stdout
    y.expect("vollständig" in out, f"check meldet: {out}")
    status = y.scalar("select Jahresrechnung || '/' || JErstellung || '/' || Jahresabschluss || '/' || Kalenderjahr "
                      "from PROGRAMMSTATUS")
    y.expect(status == f"{THIS}/{LAST}/{THIS}/{THIS}", f"Programmstatus {status}")
    with y.database() as db:
        open_by_year = dict(db.execute("select cast(Rechnungsjahr as integer), sum(Restbetrag) from JAHRESRECHNUNG "
                                       "group by 1").fetchall())
        # What the bank statement booked this year paid on invoices, read from the statement's lines.
        paid_by_statement = dict(db.execute(
            "select cast(j.Rechnungsjahr as integer), sum(z.Betrag) from AUSZUGSZEILE z join JAHRESRECHNUNG j "
            f"on j.Rechnungsnr = z.RNr where z.Gebucht <> 0 and substr(z.Buchungsdatum, 7, 4) = '{THIS}' group by 1").fetchall())
        # Each invoice is the sum of its lines.
        wrong = db.execute("select count(*) from JAHRESRECHNUNG j where Rechnungsbetrag <> (select total(Betrag) "
                           "from RECHNUNGSDETAIL d where d.Rechnungsnr = j.Rechnungsnr)").fetchone()[0]
        y.expect(wrong == 0, f"{wrong} Rechnungen weichen von der Summe ihrer Posten ab")
    y.expect(set(open_by_year) == {LAST}, f"Rechnungsjahre {sorted(open_by_year)}")
    for year in (LAST, THIS):
        konten = y.accounts(year)
        # Every account's balance is its debits less its credits, opening balance included; ledger
        # reads the year's journal to the same figures.
        for knr, k in konten.items():
            if str(k.get("SaldoText")) == "VORTR":
                continue
            y.expect(abs(money(k["Saldo"])) == abs(money(k["Soll"]) - money(k["Haben"])), f"{year} Konto {knr}: {k}")
        y.check_ledger(year, konten)
        # Only the booked bank statement paid on last year's invoices after the year ended: the
        # receivables of both years equal what the invoices have open now and, at the end of last
        # year, what the statement paid since.
        rec = konten[RECEIVABLES]
        later = sum(v for j, v in paid_by_statement.items() if j <= year) if year < THIS else 0
        open_sum = Decimal(sum(v for j, v in open_by_year.items() if j <= year) + later) / 10000
        y.expect(money(rec["Soll"]) - money(rec["Haben"]) == open_sum,
                 f"{year}: Forderungen {money(rec['Soll']) - money(rec['Haben'])} ≠ offen {open_sum}")
        y.expect(open_sum > 0, "keine offene Rechnung")
    # This year opens with last year's balances: the assets and the association's capital.
    last, this = y.accounts(LAST), y.accounts(THIS)
    for knr in (1000, 1100, 1200, RECEIVABLES):
        closing = money(last[knr]["Soll"]) - money(last[knr]["Haben"])
        y.expect(money(this[knr]["EBWert"]) == closing, f"Konto {knr}: EB {this[knr]['EBWert']} ≠ Schlussbestand {closing}")
    # The direct-debit file, not the bank statement the demo read (also XML, kept beside it).
    sepa = [os.path.join(d, n) for d, _, names in os.walk(y.root) for n in names if n.upper().startswith("SEPA")
            and n.upper().endswith(".XML")]
    y.expect(len(sepa) == 1, f"SEPA-Dateien {sepa}")
    y.check_sepa(sepa[0])


def parse(text):
    return datetime.datetime.strptime(text, "%d.%m.%Y").date() if text else None


def years_after(born, years):
    return born.replace(year=born.year + years, day=28 if (born.month, born.day) == (2, 29) else born.day)


def check_people(y):
    y.step = "Personen"
    today = parse(TODAY)
    with y.database() as db:
        members = db.execute("select count(*) from PERSON where Mitglied <> 0 and Geloescht = 0").fetchone()[0]
        y.expect(members == MEMBERS, f"{members} Mitglieder statt {MEMBERS}")
        born = {p: parse(d) for p, d in db.execute("select PNr, GebDat from PERSON")}
        for pnr, joined in db.execute("select MNr, Eintrittsdatum from MITGLIED"):
            y.expect(born[pnr] and parse(joined) and years_after(born[pnr], 16) <= parse(joined) <= today,
                     f"Person {pnr}, geboren {born[pnr]}, eingetreten {joined}")
        for a, b, since, married in db.execute("select PNr1, PNr2, Datum, Ehe from PARTNERSCHAFT"):
            if married:
                y.expect(parse(since) and years_after(max(born[a], born[b]), 18) <= parse(since) <= today,
                         f"Ehe {a}/{b} seit {since}, geboren {born[a]} und {born[b]}")
        for parent, child in db.execute("select b.PNr, k.GebDat from BEZIEHUNG b join KIND k on k.KindNr = b.KindNr"):
            y.expect(years_after(born[parent], 16) <= parse(child) <= today, f"Kind von {parent} geboren {child}")
        future = [d for d in born.values() if d and d > today]
        y.expect(not future, f"Geburtstage in der Zukunft: {future[:3]}")


def check_lists(y):
    y.step = "Listen"
    counts = {
        "Wasserzähler": "select count(*) from WASSERZAEHLER where Geloescht = 0",
        "Stromzähler": "select count(*) from STROMZAEHLER where Geloescht = 0",
        f"Wasserstände {THIS}": f"select count(*) from WZAEHLERSTAND where Jahr = {THIS}",
        f"Stromstände {THIS}": f"select count(*) from SZAEHLERSTAND where Jahr = {THIS}",
        "Zwischenablesung": "select count(*) from WZAEHLERSTAND where Art = 'z'",
        "Zwischenabrechnung": f"select count(*) from WABRECHNUNG where Jahr = {LAST} and RTyp = 'ZwV'",
        "Wasserabrechnungen": f"select count(*) from WABRECHNUNG where Jahr = {LAST}",
        "Stromabrechnungen": f"select count(*) from SABRECHNUNG where Jahr = {LAST}",
        "Jahresrechnungen": f"select count(*) from JAHRESRECHNUNG where Rechnungsjahr = '{LAST}'",
        "Einzelzahlungen": "select count(*) from ZAHLUNG where ResString = 'ZAHLUNG'",
        "Teilzahlung": "select count(*) from ZAHLUNG where ResString = 'TZAHLUNG'",
        "Rücklastschrift": "select count(*) from ZAHLUNG where ResString like '-Sammelzahlung%'",
        "Sammelzahlung": "select count(*) from SAMMELZAHLUNG where Ausgefuehrt <> 0",
        "Belege": f"select count(*) from BUCHUNG where Jahr = {LAST} and Belegnr like 'B-%'",
        "Bilanz": "select count(*) from BILANZ",
        "GuV": "select count(*) from GUV",
        f"Umlagen {THIS}": f"select count(*) from MITGLIED_UMLAGE where Jahr = {THIS}",
        f"Gemeinschaftsarbeit {THIS}": f"select count(*) from ARBEIT where Jahr = {THIS}",
        "SEPA-Datei": "select count(*) from SEPADATEI",
        "Kontoauszug gebucht": "select count(*) from KONTOAUSZUG where Gebucht <> 0",
        "Kontoauszug zu buchen": "select count(*) from AUSZUGSZEILE where Gebucht = 0 and Gruppe = 'z'",
        "Kontoauszug zu entscheiden": "select count(*) from AUSZUGSZEILE where Gebucht = 0 and Entscheidung = 'o'",
    }
    for what, sql in counts.items():
        n = y.scalar(sql)
        y.expect(n > 0, f"{what}: nichts da")
    # Each main meter counts the meters on it, as the water and electricity windows show them.
    wrong = y.scalar("select count(*) from HAUPTZAEHLER h where Anzahl_Zaehler <> (select count(*) from "
                     "(select HZNr, Geloescht from WASSERZAEHLER where h.Typ = 'w' union all "
                     "select HZNr, Geloescht from STROMZAEHLER where h.Typ = 's') z where z.HZNr = h.IHZNr and z.Geloescht = 0)")
    y.expect(wrong == 0, f"{wrong} Hauptzähler mit falscher Zählerzahl")
    # The meters read this year wait for their settlement.
    y.expect(y.scalar(f"select count(*) from WABRECHNUNG where Jahr = {THIS}") == 0, "schon abgerechnet")


def dump(y):
    with y.database() as db:
        return list(db.iterdump())


def check_seed(a, b, c):
    a.step = "Startwert"
    first = dump(a)
    a.expect(first == dump(b), "derselbe Startwert gibt einen anderen Verein")
    a.expect(first != dump(c), "ein anderer Startwert gibt denselben Verein")
    files = [sorted(os.listdir(os.path.join(y.root, "Demo", "Datenaustausch"))) for y in (a, b)]
    a.expect(files[0] == files[1], f"SEPA-Dateien {files}")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        print(f"FEHLER {e}", file=sys.stderr)
        sys.exit(1)
