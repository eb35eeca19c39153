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
import json
import os
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal

RECEIVABLES = 1401
BANK, CASH = 1200, 1000


class Year:
    def __init__(self, cli, root, schema_dir):
        self.cli_path = cli
        self.root = root
        self.schema_dir = schema_dir
        self.today = "01.03.2026"
        self.step = "Anfang"

    # --- running the command line -------------------------------------------------------
    def run(self, *args, ok=True, json_out=False):
        cmd = [self.cli_path, "--root", self.root, "--verein", "Jahr", "--today", self.today, "--yes"]
        if json_out:
            cmd.append("--json")
        cmd += [str(a) for a in args]
        p = subprocess.run(cmd, capture_output=True, text=True)
        if ok and p.returncode != 0:
            self.fail(f"{' '.join(map(str, args))} endete mit {p.returncode}:\n{p.stdout}\n{p.stderr}")
        if json_out and p.returncode == 0:
            return json.loads(p.stdout)
        return p

    def fail(self, text):
        raise AssertionError(f"[{self.step}] {text}")

    def expect(self, condition, text):
        if not condition:
            self.fail(text)

    # --- the invariants -----------------------------------------------------------------
    def accounts(self, year):
        rows = self.run("account", "list", "--year", year, json_out=True)["rows"]
        return {r["KNr"]: r for r in rows}

    def invoices(self, year):
        return self.run("invoices", "list", "--year", year, json_out=True)["rows"]

    def check_invariants(self, year, invoices_exist=True):
        out = self.run("check").stdout
        self.expect("vollständig" in out, f"check meldet: {out}")
        konten = self.accounts(year)
        rec = konten.get(RECEIVABLES)
        self.expect(rec is not None, "kein Forderungskonto")
        rec_balance = money(rec["Soll"]) - money(rec["Haben"]) + signed_opening(rec)
        invs = self.invoices(year) if invoices_exist else []
        open_sum = sum((money(i["Restbetrag"]) for i in invs), Decimal(0))
        self.expect(rec_balance == open_sum,
                    f"Forderungen {rec_balance} ≠ Summe offener Beträge {open_sum}")
        # Every account: the chart's own totals and balance agree.
        for knr, k in konten.items():
            if str(k.get("SaldoText")) == "VORTR":
                continue
            soll, haben = money(k["Soll"]), money(k["Haben"])
            self.expect(abs(money(k["Saldo"])) == abs(soll - haben + signed_opening(k)),
                        f"Konto {knr}: Saldo {k['Saldo']} passt nicht zu Soll {soll} / Haben {haben}")
        self.check_ledger(year, konten)

    def check_invoice_lines(self, year):
        invs = self.invoices(year)
        self.expect(len(invs) > 0, "keine Rechnungen")
        total = Decimal(0)
        # Each invoice: its total is the sum of its lines.
        for inv in invs:
            shown = self.run("invoices", "show", inv["Rechnungsnr"], json_out=True)
            lines = sum((money(l["Betrag"]) for l in shown["RECHNUNGSDETAIL"]), Decimal(0))
            head = money(shown["JAHRESRECHNUNG"]["Rechnungsbetrag"])
            self.expect(lines == head, f"Rechnung {inv['Rechnungsnr']}: Posten {lines} ≠ Betrag {head}")
            total += money(inv["Rechnungsbetrag"])
        konten = self.accounts(year)
        rec = konten[RECEIVABLES]
        self.expect(money(rec["Soll"]) - money(rec["Haben"]) == total,
                    f"Sollstellung {rec['Soll']} - {rec['Haben']} ≠ Summe der Rechnungen {total}")
        return total

    def check_ledger(self, year, konten):
        journal = os.path.join(self.root, f"journal-{year}.ledger")
        self.run("journal", "export", "--year", year, "--ledger", journal)
        p = subprocess.run(["ledger", "-f", journal, "bal", "--flat", "--no-total", "-E",
                            "--balance-format", "%(account)\t%(quantity(scrub(display_total)))\n"],
                           capture_output=True, text=True)
        self.expect(p.returncode == 0, f"ledger: {p.stderr}")
        balances = {}
        for line in p.stdout.splitlines():
            if "\t" not in line:
                continue
            account, amount = line.rsplit("\t", 1)
            knr = account.split(":")[-1].split()[0]
            if knr.isdigit():
                balances[int(knr)] = Decimal(amount.replace(",", ""))
        for knr, k in konten.items():
            if str(k.get("SaldoText")) == "VORTR":
                continue
            expected = money(k["Soll"]) - money(k["Haben"])
            got = balances.get(knr, Decimal(0))
            self.expect(got == expected, f"ledger: Konto {knr} {got} ≠ KONTO Soll−Haben {expected}")

    def check_sepa(self, path):
        with open(path, encoding="utf-8") as f:
            head = f.read(2000)
        schema = "pain.008.003.02.xsd" if "pain.008" in head else "pain.001.003.03.xsd"
        p = subprocess.run(["xmllint", "--noout", "--schema", os.path.join(self.schema_dir, schema), path],
                           capture_output=True, text=True)
        self.expect(p.returncode == 0, f"xmllint {path}: {p.stderr}")


def money(text):
    """An amount as the command line gives it: "1.234,56" or "1234.5600"."""
    text = str(text).strip()
    if "," in text:
        text = text.replace(".", "").replace(",", ".")
    return Decimal(text)


def signed_opening(k):
    value = money(k.get("EBWert") or "0")
    return -value if k.get("EBWertKz") == "H" else value


def newest_xml(folder):
    files = []
    for dirpath, _, names in os.walk(folder):
        files += [os.path.join(dirpath, n) for n in names if n.lower().endswith(".xml")]
    return max(files, key=os.path.getmtime) if files else None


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
    gardens = y.run("garden", "list", json_out=True)["rows"][:12]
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


def de(amount):
    return f"{amount:.2f}".replace(".", ",")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        print(f"FEHLER {e}", file=sys.stderr)
        sys.exit(1)
