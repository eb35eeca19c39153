"""Driving plvx-cli on one association as a treasurer would, and the checks that the books agree
with themselves and with independent readers (ledger on the exported journal, xmllint on SEPA
files, SQLite read directly). Shared by the year test and the crash harness."""
import json
import os
import re
import sqlite3
import subprocess
import tempfile
from decimal import Decimal


RECEIVABLES = 1401
BANK, CASH = 1200, 1000


def test_cluster():
    """The tests' PostgreSQL cluster (scripts/pg-cluster) when PLVX_PG_CLUSTER names it: libpq's
    connection fields, and PGPASSFILE set for every plvx-cli started from here."""
    folder = os.environ.get("PLVX_PG_CLUSTER")
    if not folder:
        return None
    with open(os.path.join(folder, "env"), encoding="utf-8") as f:
        conninfo = re.search(r'PLVX_TEST_PG="([^"]*)"', f.read()).group(1)
    os.environ["PGPASSFILE"] = os.path.join(folder, "pgpass")
    return dict(re.findall(r"(\w+)=(\S+)", conninfo))


class Year:
    schemas = 0  # server schemas made by this process

    def __init__(self, cli, root, schema_dir, verein="Jahr"):
        self.cli_path = cli
        self.root = root
        self.schema_dir = schema_dir
        self.verein = verein
        self.today = "01.03.2026"
        self.step = "Anfang"
        self.on_server = False

    def move_to_server_when_asked(self):
        """On the server runs the association moves to a schema of its own on the test cluster."""
        cluster = test_cluster()
        if not cluster:
            return
        Year.schemas += 1
        schema = re.sub(r"[^a-z0-9_]", "_", f"y{os.getpid()}_{Year.schemas}_{os.path.basename(self.root)}".lower())
        self.run("server", "move", "--host", cluster["host"], "--port", cluster["port"], "--db", cluster["dbname"],
                 "--user", cluster["user"], "--schema", schema, "--ssl", "disable")
        self.on_server = True

    # --- running the command line -------------------------------------------------------
    def run(self, *args, ok=True, json_out=False):
        cmd = self.command()
        if json_out:
            cmd.append("--json")
        cmd += [str(a) for a in args]
        p = subprocess.run(cmd, capture_output=True, text=True)
        if ok and p.returncode != 0:
            self.fail(f"{' '.join(map(str, args))} endete mit {p.returncode}:\n{p.stdout}\n{p.stderr}")
        if json_out and p.returncode == 0:
            return json.loads(p.stdout)
        return p

    def command(self):
        return [self.cli_path, "--root", self.root, "--verein", self.verein, "--today", self.today, "--yes"]

    def database(self):
        """The association's database, read directly (read-only) beside the program; on a server, the
        SQLite copy every backup holds, written just now."""
        path = os.path.join(self.root, self.verein, "Daten", "plvx.db")
        if self.on_server:
            path = os.path.join(self.root, "server-copy.db")
            self.run("server", "export", path)
        return sqlite3.connect(f"file:{path}?mode=ro", uri=True)

    def export_rows(self):
        """Every table's rows, in a fixed order, to compare two places of the same association."""
        with self.database() as db:
            tables = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]
            return {t: sorted(map(repr, db.execute(f'SELECT * FROM "{t}"').fetchall())) for t in tables}

    def scalar(self, sql, *params):
        with self.database() as db:
            return db.execute(sql, params).fetchone()[0]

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


def de(amount):
    return f"{amount:.2f}".replace(".", ",")
