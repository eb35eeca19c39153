#!/usr/bin/env python3
"""Whole association years driven through plvx-cli, as a treasurer would run them.

Each year: meter readings, the water and electricity settlements, the invoice run with its postings,
the bank-data check, the direct-debit and the credit-transfer file, the bank's statement read in (the
direct-debit file credited, transfers paid by reference, a returned debit) and booked,
single and part payments and a storno, vouchers, the evaluations, the bookkeeping and billing year
closing; then the first steps of the year after the last. After every step the books must agree with
themselves and with independent readers: `plvx-cli check` is clean, the invoices' totals equal their
lines and the receivables postings, the receivables balance equals what is still open, `ledger` reads
the exported journal to the same balances as the chart of accounts, and every SEPA file passes
`xmllint --schema`. After each closing the new year must carry exactly what it should: the levies and
insurances with their assignments, the mandates (used ones collect as RCUR), and each meter's advance
payment as the credit its next settlement deducts.

Usage: year_test.py PLVX_CLI [--members N] [--years N] [--keep DIR]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal
from xml.sax.saxutils import escape

from plvx_year import BANK, CASH, Year, de, money, newest_xml

FIRST_YEAR = 2026
WATER_METERS, POWER_METERS, CREDITS = 12, 8, 3


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--members", type=int, default=150)
    ap.add_argument("--years", type=int, default=1, help="whole years before the first steps of the next")
    ap.add_argument("--schemas", default=os.environ.get("PLVX_SEPA_SCHEMA_DIR", ""))
    ap.add_argument("--keep", help="folder that keeps the association afterwards")
    args = ap.parse_args()

    root = args.keep or tempfile.mkdtemp(prefix="plvx-year-")
    os.makedirs(root, exist_ok=True)
    y = Year(os.path.abspath(args.cli), root, args.schemas)
    try:
        setup(y, args.members)
        for n in range(args.years):
            year = FIRST_YEAR + n
            before = carried_state(y, year)
            year_through(y, year)
            check_carried(y, year, before)
        next_year_first_steps(y, FIRST_YEAR + args.years)
        if y.on_server:
            # Back into its file: the same books, read from the file now.
            before = y.export_rows()
            y.run("server", "fetch")
            y.on_server = False
            y.expect(y.export_rows() == before, "nach server fetch sind die Daten nicht gleich")
            y.check_invariants(FIRST_YEAR + args.years - 1)
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)
    print(f"{args.years} Vereinsjahr(e) durchgelaufen.")


def setup(y, members):
    y.step = "Demoverein"
    y.debits = {}
    y.run("demo", "--members", members, "--seed", 3, "--stammdaten")
    y.move_to_server_when_asked()
    y.run("start")
    y.run("account", "add", BANK, "--year", FIRST_YEAR, "--name", "Bank")
    y.run("account", "add", CASH, "--year", FIRST_YEAR, "--name", "Kasse")
    y.run("closing", "confirm", "b", "--year", FIRST_YEAR)
    y.check_invariants(FIRST_YEAR, invoices_exist=False)

    y.step = "Zähler"
    y.run("consumption", "settings", "w", "--method", "o", "--period", "current", "--preis1", "2,15", "--jahresrechnung", 1)
    y.run("mainmeter", "set", "w", 1, "--grundpreis", "5,00")
    y.run("consumption", "settings", "s", "--method", "o", "--period", "current", "--preis1", "0,30", "--jahresrechnung", 1)
    power_main = y.run("mainmeter", "list", "s", json_out=True)["rows"][0]["IHZNr"]
    # Electricity is billed with an advance of half the year's gross: it becomes the meter's credit,
    # which the next year's settlement deducts.
    y.run("mainmeter", "set", "s", power_main, "--grundpreis", "3,00", "--prozent", 50)
    gardens = [g for g in y.run("garden", "list", json_out=True)["rows"] if g["Paechter"]]
    y.expect(len(gardens) >= WATER_METERS + POWER_METERS, "zu wenige verpachtete Gärten")
    y.today = f"30.09.{FIRST_YEAR - 1}"
    for i, g in enumerate(gardens[:WATER_METERS]):
        y.run("meter", "add", "w", "--garten", g["GBez"].strip(), "--nummer", f"W{i + 1}", "--hauptzaehler", 1,
              "--preisklasse", 1, "--stand", 100 + i, "--date", y.today)
    for i, g in enumerate(gardens[WATER_METERS:WATER_METERS + POWER_METERS]):
        y.run("meter", "add", "s", "--garten", g["GBez"].strip(), "--nummer", f"S{i + 1}", "--hauptzaehler", power_main,
              "--preisklasse", 1, "--stand", 1000 + i, "--date", y.today)

    # A few direct-debit payers get a refund larger than their invoice: their credits go out by transfer.
    credited = [p["PNr"] for p in y.run("person", "list", "--selection", "aktive", json_out=True)["rows"][:CREDITS]]
    for pnr in credited:
        y.run("individual", "set", pnr, 1, "--text", "Erstattung", "--betrag", "-900,00")


def year_through(y, year):
    y.step = f"{year} Zahlungskonten"
    y.today = f"01.03.{year}"
    y.run("payment-accounts", "set", BANK, BANK, CASH, CASH)
    # The bank's fees of returned debits are costs of money transactions.
    if not any(k == 7030 for k in y.accounts(year)):
        y.run("account", "add", 7030, "--year", year)
    if year > FIRST_YEAR:
        # The calendar year change left the new year's bookkeeping form to be confirmed.
        y.run("closing", "confirm", "b", "--year", year)

    y.step = f"{year} Ablesung"
    n = year - FIRST_YEAR + 1
    y.today = f"01.10.{year}"
    for i in range(WATER_METERS):
        y.run("reading", "add", "w", water_meter(y, i), "--date", f"30.09.{year}", "--stand", 100 + i + n * 7 * (i + 1))
    for i in range(POWER_METERS):
        y.run("reading", "add", "s", power_meter(y, i), "--date", f"30.09.{year}", "--stand", 1000 + i + n * 150 * (i + 1))

    y.step = f"{year} Verbrauchsabrechnung"
    y.run("settle", "w", "--batch", "--date", f"01.10.{year}")
    y.run("settle", "s", "--batch", "--date", f"01.10.{year}")
    water = y.run("settlement", "list", "w", "--year", year, json_out=True)["rows"]
    power = y.run("settlement", "list", "s", "--year", year, json_out=True)["rows"]
    y.expect(len(water) == WATER_METERS, f"{len(water)} Wasserabrechnungen statt {WATER_METERS}")
    y.expect(len(power) == POWER_METERS, f"{len(power)} Stromabrechnungen statt {POWER_METERS}")
    if year == FIRST_YEAR:
        # The first water meter: 7 m³ × 2,15 € = 15,05 € and its share of the main meter's basic
        # fee, 5,00 € / 12 meters = 0,4167 → 0,42 €: 15,47 €.
        first = min(water, key=lambda r: r["Verbrauch"])
        y.expect(money(first["BruttoBetrag"]) == Decimal("15.47"), f"erste Wasserabrechnung {first['BruttoBetrag']} statt 15,47")
        # The first power meter: 150 kWh × 0,30 € = 45,00 € and 3,00 € / 8 meters = 0,375 → 0,38 €:
        # 45,38 € gross, half of it (22,69 €) in advance for next year: 68,07 €.
        first = min(power, key=lambda r: r["Verbrauch"])
        y.expect(money(first["BruttoBetrag"]) == Decimal("45.38"), f"erste Stromabrechnung {first['BruttoBetrag']} statt 45,38")
        y.expect(money(first["RBetrag"]) == Decimal("68.07"), f"erste Stromabrechnung {first['RBetrag']} statt 68,07")
    for s in water + power:
        expected = (money(s["BruttoBetrag"]) + money(s["Voraus"]) - money(s["Guthaben"]) + money(s["Schwundpauschale"])
                    + money(s["BetragInd1"]) + money(s["BetragInd2"]))
        y.expect(money(s["RBetrag"]) == expected, f"Abrechnung {s['RNr']}: Betrag {s['RBetrag']} statt {expected}")

    y.step = f"{year} Jahresrechnung"
    y.today = f"01.11.{year}"
    created = y.run("invoices", "create", "--date", y.today).stdout
    y.expect("Jahresrechnungen" in created or "erstellt" in created, created)
    again = y.run("invoices", "create", ok=False)
    y.expect(again.returncode == 1, "ein zweiter Lauf wurde nicht abgelehnt")
    y.check_invoice_lines(year)
    y.check_invariants(year)
    credits = [i for i in y.invoices(year) if money(i["Rechnungsbetrag"]) < 0]
    y.expect(len(credits) >= CREDITS, f"{len(credits)} Gutschriften statt mindestens {CREDITS}")

    y.step = f"{year} Lastschrift"
    bank = y.run("sepa", "bankcheck", ok=False)
    y.expect(bank.returncode in (0, 1), bank.stderr)
    y.run("sepa", "create", "L", "--due", f"20.11.{year}")
    y.debits[year] = newest_xml(y.root)
    y.expect(y.debits[year] is not None and "pain.008" in read(y.debits[year]), "keine Lastschriftdatei geschrieben")
    y.check_sepa(y.debits[year])

    y.step = f"{year} Gutschrift"
    y.run("sepa", "create", "G", "--due", f"20.11.{year}")
    transfer = newest_xml(y.root)
    content = read(transfer)
    y.expect("pain.001" in content, "keine Überweisungsdatei geschrieben")
    y.check_sepa(transfer)
    paid_out = sum((Decimal(a) for a in re.findall(r'<InstdAmt Ccy="EUR">([0-9.]+)</InstdAmt>', content)), Decimal(0))
    y.expect(paid_out == sum((-money(i["Rechnungsbetrag"]) for i in credits), Decimal(0)),
             f"Überweisungsdatei {paid_out} ≠ Summe der Gutschriften")
    # The file's transactions as a printed list carry its count and sum.
    number = max(int(f["DateiNr"]) for f in y.run("sepa", "list", json_out=True)["rows"])
    listing = os.path.join(y.root, "Ausdrucke", str(year), "gutschriftsaetze.pdf")
    os.makedirs(os.path.dirname(listing), exist_ok=True)
    y.run("sepa", "show", number, "--pdf", listing)
    text = subprocess.run(["pdftotext", "-layout", listing, "-"], capture_output=True, text=True).stdout
    shown = f"{paid_out:,.2f}".replace(",", " ").replace(".", ",").replace(" ", ".")
    y.expect(shown in text and f"{len(credits)} " in text, f"die Liste der Gutschriftsätze nennt nicht {shown}:\n{text}")
    y.run("payment", "collective", "book", "G", "--konto", "bank1", "--date", f"21.11.{year}")
    y.check_invariants(year)
    still = {i["Rechnungsnr"]: money(i["Restbetrag"]) for i in y.invoices(year)}
    y.expect(all(still[i["Rechnungsnr"]] == 0 for i in credits), "eine ausgezahlte Gutschrift ist noch offen")

    y.step = f"{year} Kontoauszug"
    bank_statement(y, year)
    y.check_invariants(year)

    y.step = f"{year} Einzelzahlungen"
    still_open = [i for i in y.invoices(year) if money(i["Restbetrag"]) > Decimal("10")]
    y.expect(len(still_open) >= 3, "zu wenige offene Rechnungen für Einzelzahlungen")
    whole, part, wrong = still_open[:3]
    y.run("payment", "book", whole["Rechnungsnr"], "--betrag", de(money(whole["Restbetrag"])), "--konto", "bank1",
          "--date", f"25.11.{year}")
    y.run("payment", "book", part["Rechnungsnr"], "--betrag", "10,00", "--konto", "kasse1", "--date", f"25.11.{year}")
    y.run("payment", "book", wrong["Rechnungsnr"], "--betrag", "5,00", "--konto", "bank1", "--date", f"25.11.{year}")
    y.check_invariants(year)
    payments = y.run("payment", "list", wrong["Rechnungsnr"], json_out=True)["rows"][0]["Zahlungen"]
    y.run("payment", "storno", max(int(p["ZNr"]) for p in payments))
    y.check_invariants(year)
    after = {i["Rechnungsnr"]: money(i["Restbetrag"]) for i in y.invoices(year)}
    y.expect(after[whole["Rechnungsnr"]] == 0, "die ganz bezahlte Rechnung ist noch offen")
    y.expect(after[part["Rechnungsnr"]] == money(part["Restbetrag"]) - 10, "die Teilzahlung fehlt im offenen Betrag")
    y.expect(after[wrong["Rechnungsnr"]] == money(wrong["Restbetrag"]), "der Storno hat den offenen Betrag nicht zurückgesetzt")

    y.step = f"{year} Belege"
    y.run("voucher", "add", "--year", year, "--date", f"01.12.{year}", "--konto", 5100, "--gegenkonto", BANK,
          "--betrag", "1.234,56", "--seite", "s", "--beleg", "R-17", "--text", "Landesverband")
    y.run("voucher", "add", "--year", year, "--date", f"02.12.{year}", "--konto", 6400, "--gegenkonto", BANK,
          "--betrag", "310,00", "--seite", "s", "--beleg", "R-18", "--text", "Wasserwerk")
    y.run("voucher", "post", "--year", year)
    y.check_invariants(year)

    y.step = f"{year} Auswertungen"
    y.today = f"31.12.{year}"
    y.expect(y.run("trial-balance", "--date", y.today, json_out=True) is not None, "keine Summen- und Saldenliste")
    pdfs = os.path.join(y.root, "Ausdrucke", str(year))
    os.makedirs(pdfs, exist_ok=True)
    y.run("account-sheets", "create", "--year", year, "--pdf", os.path.join(pdfs, "kontenblaetter.pdf"))
    y.run("journal", "create", "--year", year, "--pdf", os.path.join(pdfs, "journal.pdf"))
    y.run("statement", "guv", "--year", year, "--pdf", os.path.join(pdfs, "guv.pdf"))
    y.run("open-invoices", "--year", year, "--pdf", os.path.join(pdfs, "offene.pdf"))
    y.run("invoices", "print", "--year", year, "--pdf", os.path.join(pdfs, "jahresrechnungen.pdf"))
    y.run("consumption", "print", "s", "bills", "--year", year, "--pdf", os.path.join(pdfs, "stromabrechnungen.pdf"))
    y.check_invariants(year)

    y.step = f"{year} Abschluss"
    # The first start in the new calendar year turns the calendar year; then the books close.
    y.today = f"05.01.{year + 1}"
    y.run("start")
    y.check_invariants(year)
    y.run("year-end", "close")
    y.run("billing", "close")
    y.check_invariants(year + 1, invoices_exist=False)


def rf(reference):
    """ISO 11649 creditor reference of an invoice number."""
    digits = "".join(str(int(c, 36)) for c in str(reference) + "RF00")
    return f"RF{98 - int(digits) % 97:02d}{reference}"


def camt_statement(iban, stmt_id, entries):
    """A camt.053.001.02 day statement as a German bank sends it."""
    def party(e):
        role = "Dbtr" if e["credit"] or e.get("reason") else "Cdtr"
        return (f"<RltdPties><{role}><Nm>{escape(e['name'])}</Nm></{role}>"
                f"<{role}Acct><Id><IBAN>{e['iban']}</IBAN></Id></{role}Acct></RltdPties>") if e.get("iban") else ""

    def tx(e, d):
        refs = f"<Refs><EndToEndId>{d.get('e2e', 'NOTPROVIDED')}</EndToEndId></Refs>"
        amount = f"<AmtDtls><TxAmt><Amt Ccy=\"EUR\">{d['amount']}</Amt></TxAmt></AmtDtls>"
        charges = f"<Chrgs><Amt Ccy=\"EUR\">{e['fee']}</Amt></Chrgs>" if e.get("fee") else ""
        remittance = ""
        if d.get("rf"):
            remittance = f"<RmtInf><Strd><CdtrRefInf><Ref>{d['rf']}</Ref></CdtrRefInf></Strd></RmtInf>"
        elif d.get("text"):
            remittance = f"<RmtInf><Ustrd>{escape(d['text'])}</Ustrd></RmtInf>"
        ret = f"<RtrInf><Rsn><Cd>{e['reason']}</Cd></Rsn></RtrInf>" if e.get("reason") else ""
        return f"<TxDtls>{refs}{amount}{charges}{party(d)}{remittance}{ret}</TxDtls>"

    body = []
    for e in entries:
        details = e.get("details") or [e]
        batch = f"<Btch><NbOfTxs>{len(details)}</NbOfTxs></Btch>" if e.get("details") else ""
        body.append(f"<Ntry><Amt Ccy=\"EUR\">{e['amount']}</Amt><CdtDbtInd>{'CRDT' if e['credit'] else 'DBIT'}</CdtDbtInd>"
                    f"<Sts>BOOK</Sts><BookgDt><Dt>{e['date']}</Dt></BookgDt><ValDt><Dt>{e['date']}</Dt></ValDt>"
                    f"<NtryDtls>{batch}{''.join(tx(e, d) for d in details)}</NtryDtls></Ntry>")
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.02"><BkToCstmrStmt>'
            f'<GrpHdr><MsgId>{stmt_id}</MsgId><CreDtTm>2026-01-01T00:00:00</CreDtTm></GrpHdr>'
            f'<Stmt><Id>{stmt_id}</Id><Acct><Id><IBAN>{iban}</IBAN></Id><Ccy>EUR</Ccy></Acct>'
            + "".join(body) + "</Stmt></BkToCstmrStmt></Document>")


def bank_statement(y, year):
    """The bank's statement of late November: the direct-debit file credited with its transactions,
    three transfer payers (two by the reference on their letter, one in part by the invoice number),
    and one collection returned with reason AC04 and a fee. Everything is matched, booked in one run;
    the returned invoice is open again and its mandate held back."""
    xml = read(y.debits[year])
    collected = re.findall(r"<EndToEndId>(\d+)</EndToEndId>.*?<InstdAmt Ccy=\"EUR\">([0-9.]+)</InstdAmt>", xml, re.S)
    y.expect(len(collected) >= 2, "zu wenige Lastschriften für den Kontoauszug")
    returned, returned_amount = collected[0]
    transfers = [i for i in y.invoices(year)
                 if money(i["Restbetrag"]) > Decimal("10") and str(i["Rechnungsnr"]) not in dict(collected)][:3]
    y.expect(len(transfers) == 3, "zu wenige offene Rechnungen von Überweisern")
    iban = y.scalar("SELECT IBAN FROM VEREIN")
    batch = [{"e2e": rnr, "amount": amount, "name": "Mitglied", "iban": "", "credit": True} for rnr, amount in collected]
    entries = [{"credit": True, "date": f"{year}-11-20", "amount": str(sum(Decimal(a) for _, a in collected)), "details": batch}]
    for n, inv in enumerate(transfers):
        part = n == 2
        amount = Decimal("10.00") if part else money(inv["Restbetrag"])
        entries.append({"credit": True, "date": f"{year}-11-21", "amount": str(amount), "name": inv.get("Name") or "Mitglied",
                        "iban": "DE02500105170648489890",
                        **({"text": f"Rechnung {inv['Rechnungsnr']} Rate"} if part else {"rf": rf(inv["Rechnungsnr"])})})
    fee = Decimal("3.50")
    entries.append({"credit": False, "date": f"{year}-11-27", "amount": str(Decimal(returned_amount) + fee),
                    "e2e": returned, "reason": "AC04", "fee": str(fee), "name": "Mitglied", "iban": "DE02500105170648489890",
                    "text": "RUECKLASTSCHRIFT"})
    path = os.path.join(y.root, f"auszug-{year}-11.xml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(camt_statement(iban, f"STMT-{year}-11", entries))
    y.today = f"28.11.{year}"
    y.run("bank-statement", "import", path)
    again = y.run("bank-statement", "import", path, ok=False)
    y.expect(again.returncode == 1, "ein zweites Einlesen wurde nicht abgelehnt")
    lines = y.run("bank-statement", "match", json_out=True)["rows"]
    y.expect(len(lines) == len(entries), f"{len(lines)} Zeilen statt {len(entries)}")
    for line in lines:
        y.expect(line["Gruppe"] in ("zugeordnet", "Rückgabe") and line["Entscheidung"] == "bestätigt",
                 f"Zeile {line['Position']}: {line['Gruppe']}, {line['Entscheidung']}: {line['Grund']}")
    before = {str(i["Rechnungsnr"]): money(i["Restbetrag"]) for i in y.invoices(year)}
    y.run("bank-statement", "book")
    after = {str(i["Rechnungsnr"]): money(i["Restbetrag"]) for i in y.invoices(year)}
    for rnr, amount in collected:
        expected = before[rnr] if rnr == returned else before[rnr] - Decimal(amount)
        y.expect(after[rnr] == expected, f"Lastschrift {rnr}: offen {after[rnr]} statt {expected}")
    paid = [str(i["Rechnungsnr"]) for i in transfers]
    y.expect(after[paid[0]] == 0 and after[paid[1]] == 0, "eine mit Referenz bezahlte Rechnung ist noch offen")
    y.expect(after[paid[2]] == before[paid[2]] - 10, "die Teilzahlung fehlt")
    held = y.scalar("SELECT COUNT(*) FROM MANDAT m JOIN JAHRESRECHNUNG j ON j.PNr = m.PNr"
                    " WHERE j.Rechnungsnr = ? AND m.Jahr = ? AND COALESCE(m.Sperrgrund, '') <> ''", int(returned), str(year))
    y.expect(held == 1, "das Mandat der zurückgegebenen Lastschrift ist nicht gesperrt")


def carried_state(y, year):
    """What a closing must carry from the year into the next: levies, insurances with their steps,
    the members' assignments, the mandates, and the meters' credits."""
    with y.database() as db:
        def rows(sql):
            return sorted(db.execute(sql, (year,)).fetchall())
        return {
            "Umlagen": rows("select URNr, Nummer, Bezeichnung, Kurzbezeichnung, Betrag from UMLAGE where Jahr = ?"),
            "Versicherungen": rows("select VRNr, Nummer, Bezeichnung, Kurzbezeichnung, Beitragsart, Beitrag, "
                                   "(select group_concat(SNr || ':' || Bezeichnung || ':' || Betrag) from "
                                   "(select * from STAFFELBEITRAG s where s.VNr = v.VNr order by SNr)) "
                                   "from VERSICHERUNG v where Jahr = ?"),
            "Umlagenzuordnungen": rows("select m.MNr, u.URNr from MITGLIED_UMLAGE m join UMLAGE u on u.UNr = m.UNr "
                                       "where m.Jahr = ?"),
            "Versicherungszuordnungen": rows(
                "select m.MNr, v.VRNr, m.Betrag, (select SNr from STAFFELBEITRAG s where s.ENr = m.StaffelNr) "
                "from MITGLIED_VERSICHERUNG m join VERSICHERUNG v on v.VNr = m.VNr where m.Jahr = ?"),
            "Mandate": rows("select PNr, MandatID, IBAN, BIC, CreditorID from MANDAT where Jahr = ?"),
        }


def check_carried(y, year, before):
    y.step = f"{year + 1} Übernahme"
    y.expect(before["Umlagenzuordnungen"] and before["Versicherungszuordnungen"], "der Demoverein hat keine Zuordnungen")
    after = carried_state(y, year + 1)
    for what, rows in before.items():
        y.expect(after[what] == rows, f"{what}: {len(after[what])} im neuen Jahr statt {len(rows)} wie im alten")
    # Every mandate of the year lives on with its data, not yet used in the new year; those the
    # direct-debit file used keep their mark in the old year, from which next year's file reads RCUR.
    y.expect(after["Mandate"] == before["Mandate"],
             f"Mandate: {len(after['Mandate'])} im neuen Jahr statt {len(before['Mandate'])} wie im alten")
    used = set(mandates_of(read(y.debits[year]), "FRST")) | set(mandates_of(read(y.debits[year]), "RCUR"))
    with y.database() as db:
        def marked(j):
            return {r[0] for r in db.execute("select MandatID from MANDAT where Jahr = ? and Verwendet <> 0", (str(j),))}
        y.expect(used and used <= marked(year), f"{len(used - marked(year))} genutzte Mandate nicht als genutzt markiert")
        y.expect(not marked(year + 1), "übernommene Mandate gelten im neuen Jahr schon als genutzt")
    # Each meter's advance of this year is the credit its settlement of next year deducts
    # (amounts in the database are ten-thousandths).
    y.advances = {}
    with y.database() as db:
        for table, meters in (("WABRECHNUNG", "WASSERZAEHLER"), ("SABRECHNUNG", "STROMZAEHLER")):
            for znr, voraus in db.execute(f"select ZNr, Voraus from {table} where Jahr = ?", (year,)):
                credit = db.execute(f"select Guthaben from {meters} where IZNr = ?", (znr,)).fetchone()[0]
                y.expect(credit == voraus, f"{meters} {znr}: Guthaben {credit} statt der Vorauszahlung {voraus}")
                y.advances[(table, znr)] = Decimal(voraus) / 10000


def next_year_first_steps(y, year):
    y.step = f"{year} erste Schritte"
    y.run("closing", "confirm", "b", "--year", year, ok=False)
    y.today = f"01.10.{year}"
    n = year - FIRST_YEAR + 1
    for i in range(POWER_METERS):
        y.run("reading", "add", "s", power_meter(y, i), "--date", f"30.09.{year}", "--stand", 1000 + i + n * 150 * (i + 1))
    y.run("settle", "s", "--batch", "--date", y.today)
    for s in y.run("settlement", "list", "s", "--year", year, json_out=True)["rows"]:
        znr = int(s["ZNr"])
        y.expect(money(s["Guthaben"]) == y.advances[("SABRECHNUNG", znr)],
                 f"Stromzähler {znr}: Guthaben {s['Guthaben']} statt der Vorauszahlung des Vorjahres")
    y.today = f"01.11.{year}"
    y.run("invoices", "create", "--date", y.today)
    y.check_invoice_lines(year)
    y.check_invariants(year)
    y.run("sepa", "create", "L", "--due", f"20.11.{year}")
    xml = newest_xml(y.root)
    y.check_sepa(xml)
    content = read(xml)
    y.expect("<SeqTp>RCUR</SeqTp>" in content, "im Folgejahr sind die genutzten Mandate nicht RCUR")
    used_before = set(mandates_of(read(y.debits[year - 1]), "FRST")) | set(mandates_of(read(y.debits[year - 1]), "RCUR"))
    again_first = used_before & set(mandates_of(content, "FRST"))
    y.expect(not again_first, f"{len(again_first)} schon genutzte Mandate erneut als FRST: {sorted(again_first)[:3]}")


# --- small helpers -------------------------------------------------------------------------
def water_meter(y, i):
    return f"W{i + 1}"


def power_meter(y, i):
    return f"S{i + 1}"


def mandates_of(xml, sequence):
    """The mandate references of the payment blocks with the given sequence type."""
    found = []
    for block in re.findall(r"<PmtInf>.*?</PmtInf>", xml, re.S):
        if f"<SeqTp>{sequence}</SeqTp>" in block:
            found += re.findall(r"<MndtId>([^<]*)</MndtId>", block)
    return found


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        print(f"FEHLER {e}", file=sys.stderr)
        sys.exit(1)
