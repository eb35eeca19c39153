#!/usr/bin/env python3
"""A whole association year driven through plvx-cli, as a treasurer would run it.

Prices and meters, readings, the water settlement, the invoice run with its postings, the bank-data
check, the direct-debit file, the collective booking, single and part payments and a storno,
vouchers, the evaluations, the bookkeeping and billing year closing, and the first steps of the
next year. After every step the books must agree with themselves and with independent readers:
`plvx-cli check` is clean, the invoices' totals equal their lines and the receivables postings,
the receivables balance equals what is still open, `ledger` reads the exported journal to the
same balances as the chart of accounts, and every SEPA file passes `xmllint --schema`.

Usage: year_test.py PLVX_CLI [--members N] [--keep DIR]
"""
import argparse
import os
import shutil
import sys
import tempfile
from decimal import Decimal

from plvx_year import BANK, CASH, Year, de, money, newest_xml


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--members", type=int, default=150)
    ap.add_argument("--schemas", default=os.environ.get("PLVX_SEPA_SCHEMA_DIR", ""))
    ap.add_argument("--keep", help="folder that keeps the association afterwards")
    args = ap.parse_args()

    root = args.keep or tempfile.mkdtemp(prefix="plvx-year-")
    os.makedirs(root, exist_ok=True)
    y = Year(os.path.abspath(args.cli), root, args.schemas)
    try:
        year_through(y, args.members)
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)
    print("Das Vereinsjahr ist durchgelaufen.")


def year_through(y, members):
    y.step = "Demoverein"
    y.run("demo", "--members", members, "--seed", 3)
    y.run("start")
    y.run("account", "add", BANK, "--year", 2026, "--name", "Bank")
    y.run("account", "add", CASH, "--year", 2026, "--name", "Kasse")
    y.run("payment-accounts", "set", BANK, BANK, CASH, CASH)
    y.run("closing", "confirm", "b", "--year", 2026)
    y.check_invariants(2026, invoices_exist=False)

    y.step = "Wasser"
    y.run("consumption", "settings", "w", "--method", "o", "--period", "current", "--preis1", "2,15", "--jahresrechnung", 1)
    y.run("mainmeter", "set", "w", 1, "--grundpreis", "5,00")
    gardens = [g for g in y.run("garden", "list", json_out=True)["rows"] if g["Paechter"]][:12]
    y.today = "30.09.2025"
    for i, g in enumerate(gardens):
        y.run("meter", "add", "w", "--garten", g["GBez"].strip(), "--nummer", f"W{i + 1}", "--hauptzaehler", 1,
              "--preisklasse", 1, "--stand", 100 + i, "--date", "30.09.2025")
    y.today = "01.10.2026"
    for i, g in enumerate(gardens):
        y.run("reading", "add", "w", f"W{i + 1}", "--date", "30.09.2026", "--stand", 100 + i + 7 * (i + 1))
    y.run("settle", "w", "--batch", "--date", "01.10.2026")
    settled = y.run("settlement", "list", "w", "--year", 2026, json_out=True)["rows"]
    y.expect(len(settled) == len(gardens), f"{len(settled)} Abrechnungen statt {len(gardens)}")
    # The first meter: 7 m³ × 2,15 € = 15,05 € and its share of the main meter's basic fee,
    # 5,00 € / 12 meters = 0,4167 → 0,42 €: 15,47 €.
    first = min(settled, key=lambda r: r["Verbrauch"])
    y.expect(Decimal(first["BruttoBetrag"]) == Decimal("15.47"),
             f"erste Wasserabrechnung {first['BruttoBetrag']} statt 15,47")

    y.step = "Jahresrechnung"
    y.today = "01.11.2026"
    created = y.run("invoices", "create", "--date", "01.11.2026").stdout
    y.expect("Jahresrechnungen" in created or "erstellt" in created, created)
    again = y.run("invoices", "create", ok=False)
    y.expect(again.returncode == 1, "ein zweiter Lauf wurde nicht abgelehnt")
    total = y.check_invoice_lines(2026)
    y.check_invariants(2026)

    y.step = "Lastschrift"
    bank = y.run("sepa", "bankcheck", ok=False)
    y.expect(bank.returncode in (0, 1), bank.stderr)
    y.run("sepa", "create", "L", "--due", "20.11.2026")
    xml = newest_xml(y.root)
    y.expect(xml is not None, "keine Lastschriftdatei geschrieben")
    y.check_sepa(xml)
    y.run("payment", "collective", "book", "L", "--konto", "bank1", "--date", "20.11.2026")
    y.check_invariants(2026)

    y.step = "Einzelzahlungen"
    still_open = [i for i in y.invoices(2026) if money(i["Restbetrag"]) > Decimal("10")]
    y.expect(len(still_open) >= 3, "zu wenige offene Rechnungen für Einzelzahlungen")
    whole, part, wrong = still_open[:3]
    y.run("payment", "book", whole["Rechnungsnr"], "--betrag", de(money(whole["Restbetrag"])), "--konto", "bank1",
          "--date", "25.11.2026")
    y.run("payment", "book", part["Rechnungsnr"], "--betrag", "10,00", "--konto", "kasse1", "--date", "25.11.2026")
    booked = y.run("payment", "book", wrong["Rechnungsnr"], "--betrag", "5,00", "--konto", "bank1", "--date", "25.11.2026")
    y.check_invariants(2026)
    payments = y.run("payment", "list", wrong["Rechnungsnr"], json_out=True)["rows"][0]["Zahlungen"]
    znr = max(int(p["ZNr"]) for p in payments)
    y.run("payment", "storno", znr)
    y.check_invariants(2026)
    after = {i["Rechnungsnr"]: money(i["Restbetrag"]) for i in y.invoices(2026)}
    y.expect(after[whole["Rechnungsnr"]] == 0, "die ganz bezahlte Rechnung ist noch offen")
    y.expect(after[part["Rechnungsnr"]] == money(part["Restbetrag"]) - 10, "die Teilzahlung fehlt im offenen Betrag")
    y.expect(after[wrong["Rechnungsnr"]] == money(wrong["Restbetrag"]), "der Storno hat den offenen Betrag nicht zurückgesetzt")

    y.step = "Belege"
    y.run("voucher", "add", "--year", 2026, "--date", "01.12.2026", "--konto", 5100, "--gegenkonto", BANK,
          "--betrag", "1.234,56", "--seite", "s", "--beleg", "R-17", "--text", "Landesverband")
    y.run("voucher", "add", "--year", 2026, "--date", "02.12.2026", "--konto", 6400, "--gegenkonto", BANK,
          "--betrag", "310,00", "--seite", "s", "--beleg", "R-18", "--text", "Wasserwerk")
    y.run("voucher", "post", "--year", 2026)
    y.check_invariants(2026)

    y.step = "Auswertungen"
    y.today = "31.12.2026"
    susa = y.run("trial-balance", "--date", "31.12.2026", json_out=True)
    y.expect(susa is not None, "keine Summen- und Saldenliste")
    pdfs = os.path.join(y.root, "Ausdrucke")
    os.makedirs(pdfs, exist_ok=True)
    y.run("account-sheets", "create", "--year", 2026, "--pdf", os.path.join(pdfs, "kontenblaetter.pdf"))
    y.run("journal", "create", "--year", 2026, "--pdf", os.path.join(pdfs, "journal.pdf"))
    y.run("statement", "guv", "--year", 2026, "--pdf", os.path.join(pdfs, "guv.pdf"))
    y.run("open-invoices", "--year", 2026, "--pdf", os.path.join(pdfs, "offene.pdf"))
    y.check_invariants(2026)

    y.step = "Abschluss"
    # The first start in the new calendar year turns the calendar year; then the books close.
    y.today = "05.01.2027"
    y.run("start")
    y.check_invariants(2026)
    y.run("year-end", "close")
    y.run("billing", "close")
    y.check_invariants(2027, invoices_exist=False)

    y.step = "Folgejahr"
    y.run("closing", "confirm", "b", "--year", 2027, ok=False)
    y.today = "01.11.2027"
    y.run("invoices", "create", "--date", "01.11.2027")
    y.check_invoice_lines(2027)
    y.check_invariants(2027)
    y.run("sepa", "create", "L", "--due", "20.11.2027")
    xml = newest_xml(y.root)
    y.check_sepa(xml)
    with open(xml, encoding="utf-8") as f:
        content = f.read()
    y.expect("<SeqTp>RCUR</SeqTp>" in content, "im Folgejahr sind die genutzten Mandate nicht RCUR")



if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        print(f"FEHLER {e}", file=sys.stderr)
        sys.exit(1)
