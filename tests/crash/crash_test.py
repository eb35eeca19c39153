#!/usr/bin/env python3
"""Killing plvx-cli in the middle of its long runs, as a power cut would.

An association is brought, through the command line, to the moment before each run (settlement
batch, invoice run, direct-debit file, collective booking, voucher posting, person import, a backup and
loading one, the calendar year change) and copied away. For each run and each kill, a fresh copy is
taken, the run is started and killed with SIGKILL at a random moment within the time it takes
whole; then the database must open, `plvx-cli check` be clean, the books agree with themselves and
with ledger, and the run have happened whole or not at all. The same run started again must then
finish (or refuse because it is done), leaving the state of an undisturbed run.

Usage: crash_test.py PLVX_CLI [--kills N] [--members N] [--seed S] [--report FILE]
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from decimal import Decimal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "year"))
from plvx_year import BANK, CASH, Year, money  # noqa: E402

METERS = 40
VOUCHERS = 60
IMPORTED = 300


class Run:
    """One long run: the command, the stage it starts from, and what tells its outcome."""

    def __init__(self, name, stage, args, outcome, today=None, resumable=False):
        self.name = name
        self.stage = stage
        self.args = args
        self.outcome = outcome          # Year -> a value that is either "before" or "after"
        self.today = today
        self.resumable = resumable        # it works in committed steps: the rerun does the rest
        self.before = None
        self.after = None
        self.duration = 0.0


def settlements(y):
    return y.scalar("SELECT count(*) FROM WABRECHNUNG WHERE Jahr = 2026")


def invoices(y):
    return y.scalar("SELECT count(*) FROM JAHRESRECHNUNG WHERE Rechnungsjahr = 2026")


def open_total(y):
    return str(sum((money(i["Restbetrag"]) for i in y.invoices(2026)), Decimal(0)))


def sepa_state(y):
    files = [f for f in walk(y.assoc()) if f.lower().endswith(".xml")]
    for f in files:
        y.check_sepa(f)
    return len(files)


def posted_expenses(y):
    return y.scalar("SELECT COALESCE(sum(Soll), 0) FROM KONTO WHERE Jahr = 2026 AND KNr = 5100")


def persons(y):
    return y.scalar("SELECT count(*) FROM PERSON")


def levies(y):
    return y.scalar("SELECT count(*) FROM UMLAGE")


def backups(y):
    dasi = os.path.join(y.assoc(), "DaSi")
    return sum(1 for d in os.listdir(dasi)
               if os.path.isfile(os.path.join(dasi, d, "plvx.db")) and not d.endswith(".neu"))


def calendar_year(y):
    status = y.scalar("SELECT Kalenderjahr FROM PROGRAMMSTATUS")
    accounts = y.scalar("SELECT count(*) FROM KONTO WHERE Jahr = 2027")
    return f"{status}/{accounts}"


def walk(folder):
    for dirpath, _, names in os.walk(folder):
        for n in names:
            yield os.path.join(dirpath, n)


def person_csv(path, count):
    with open(path, "w", encoding="utf-8") as f:
        f.write("Name;Vorname;Strasse;PLZ;Ort\n")
        for i in range(count):
            f.write(f"Absturz{i:04d};Erika;Teststraße {i + 1};04109;Leipzig\n")


class Harness:
    def __init__(self, cli, schemas, members, work):
        self.cli = cli
        self.schemas = schemas
        self.members = members
        self.work = work
        self.stages = {}

    def year(self, root):
        y = Year(self.cli, root, self.schemas, verein="Absturz")
        y.assoc = lambda: os.path.join(root, "Absturz")
        return y

    def snapshot(self, name, y):
        target = os.path.join(self.work, "stage-" + name)
        shutil.copytree(y.root, target, symlinks=True)
        self.stages[name] = (target, y.today)

    def prepare(self):
        """The association through the year, copied away before each run."""
        y = self.year(os.path.join(self.work, "prep"))
        os.makedirs(y.root)
        y.run("demo", "--members", self.members, "--seed", 5)
        y.run("start")
        y.run("account", "add", BANK, "--year", 2026, "--name", "Bank")
        y.run("account", "add", CASH, "--year", 2026, "--name", "Kasse")
        y.run("payment-accounts", "set", BANK, BANK, CASH, CASH)
        y.run("closing", "confirm", "b", "--year", 2026)
        y.run("consumption", "settings", "w", "--method", "o", "--period", "current", "--preis1", "2,15",
              "--jahresrechnung", 1)
        gardens = [g for g in y.run("garden", "list", json_out=True)["rows"] if g["Paechter"]][:METERS]
        y.today = "30.09.2025"
        for i, g in enumerate(gardens):
            y.run("meter", "add", "w", "--garten", g["GBez"].strip(), "--nummer", f"W{i + 1}", "--hauptzaehler", 1,
                  "--preisklasse", 1, "--stand", 100, "--date", "30.09.2025")
        y.today = "01.10.2026"
        for i in range(len(gardens)):
            y.run("reading", "add", "w", f"W{i + 1}", "--date", "30.09.2026", "--stand", 110 + i)
        person_csv(os.path.join(y.root, "personen.csv"), IMPORTED)
        self.snapshot("settle", y)
        y.run("settle", "w", "--batch", "--date", "01.10.2026")
        y.today = "01.11.2026"
        self.snapshot("invoices", y)
        y.run("invoices", "create", "--date", "01.11.2026")
        self.snapshot("sepa", y)
        y.run("sepa", "create", "L", "--due", "20.11.2026")
        self.snapshot("collective", y)
        y.run("payment", "collective", "book", "L", "--konto", "bank1", "--date", "20.11.2026")
        y.today = "01.12.2026"
        for i in range(VOUCHERS):
            y.run("voucher", "add", "--year", 2026, "--date", "01.12.2026", "--konto", 5100, "--gegenkonto", BANK,
                  "--betrag", f"{10 + i},00", "--seite", "s", "--beleg", f"B{i}")
        self.snapshot("vouchers", y)
        backup = y.run("backup", "--suffix", " - Absturz").stdout.strip()
        y.run("levy", "add", "--name", "Nach der Sicherung", "--betrag", "5,00")
        self.snapshot("restore", y)
        self.backup_name = os.path.relpath(backup, y.root)
        self.snapshot("yearchange", y)

    def runs(self):
        return [
            Run("Verbrauchsabrechnung", "settle", ["settle", "w", "--batch", "--date", "01.10.2026"], settlements),
            Run("Jahresrechnungen", "invoices", ["invoices", "create", "--date", "01.11.2026"], invoices),
            Run("Lastschriftdatei", "sepa", ["sepa", "create", "L", "--due", "20.11.2026"], sepa_state),
            Run("Sammelzahlung", "collective",
                ["payment", "collective", "book", "L", "--konto", "bank1", "--date", "20.11.2026"], open_total),
            Run("Belege buchen", "vouchers", ["voucher", "post", "--year", 2026], posted_expenses, resumable=True),
            Run("Personenimport", "settle", ["import", "persons", "personen.csv"], persons),
            Run("Sicherung laden", "restore", ["restore", "@backup"], levies),
            Run("Datensicherung", "restore", ["backup", "--suffix", " - Probe"], backups),
            Run("Jahreswechsel", "yearchange", ["start"], calendar_year, today="05.01.2027"),
        ]

    def fresh(self, run, tag):
        source, today = self.stages[run.stage]
        root = os.path.join(self.work, f"try-{tag}")
        shutil.rmtree(root, ignore_errors=True)
        shutil.copytree(source, root, symlinks=True)
        y = self.year(root)
        y.today = run.today or today
        return y

    def args(self, run):
        return [self.backup_name if a == "@backup" else str(a) for a in run.args]

    def reference(self, run):
        """The run undisturbed: its outcome before and after, and how long it takes."""
        y = self.fresh(run, "ref")
        run.before = run.outcome(y)
        started = time.monotonic()
        p = subprocess.run(y.command() + self.args(run), cwd=y.root, capture_output=True, text=True)
        run.duration = time.monotonic() - started
        if p.returncode != 0:
            raise AssertionError(f"{run.name}: der ungestörte Lauf endete mit {p.returncode}: {p.stderr}")
        run.after = run.outcome(y)
        if run.after == run.before:
            raise AssertionError(f"{run.name}: der Lauf ändert nichts, was die Prüfung sieht ({run.before})")

    def kill(self, run, rng, n):
        """One kill; returns (delay in ms, what was found: None when all is well)."""
        y = self.fresh(run, n)
        delay = rng.uniform(0.0, run.duration)
        p = subprocess.Popen(y.command() + self.args(run), cwd=y.root, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        time.sleep(delay)
        p.send_signal(signal.SIGKILL)
        p.wait()
        try:
            # The next start finds the association whole.
            y.run("start")
            y.check_invariants(2026)
            state = run.outcome(y)
            if state not in (run.before, run.after) and not run.resumable:
                return delay, f"halb gelaufen: {state} (vorher {run.before}, nachher {run.after})"
            if state == run.after:
                return delay, None
            # Started again, the run finishes and leaves what an undisturbed run leaves.
            again = subprocess.run(y.command() + self.args(run), cwd=y.root, capture_output=True, text=True)
            if again.returncode != 0:
                return delay, f"Wiederholung endete mit {again.returncode}: {again.stderr.strip()}"
            y.check_invariants(2026)
            if run.outcome(y) != run.after:
                return delay, f"nach der Wiederholung {run.outcome(y)} statt {run.after}"
            return delay, None
        except AssertionError as e:
            return delay, str(e)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--kills", type=int, default=2)
    ap.add_argument("--members", type=int, default=250)
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--schemas", default=os.environ.get("PLVX_SEPA_SCHEMA_DIR", ""))
    ap.add_argument("--report", help="Markdown file that receives the summary table")
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="plvx-crash-")
    rng = random.Random(args.seed)
    h = Harness(os.path.abspath(args.cli), args.schemas, args.members, work)
    rows = []
    failures = 0
    try:
        h.prepare()
        for run in h.runs():
            h.reference(run)
            found = []
            for n in range(args.kills):
                delay, problem = h.kill(run, rng, n)
                status = "in Ordnung" if problem is None else problem
                print(f"{run.name}: Abbruch nach {delay * 1000:.0f} ms von {run.duration * 1000:.0f} ms: {status}",
                      flush=True)
                if problem:
                    found.append(problem)
            failures += len(found)
            rows.append((run.name, args.kills, run.duration, len(found)))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    table = ["| Lauf | Abbrüche | Dauer ungestört | Befunde |", "|---|---:|---:|---:|"]
    table += [f"| {name} | {kills} | {duration * 1000:.0f} ms | {found} |" for name, kills, duration, found in rows]
    print("\n".join(table))
    print(f"Startwert {args.seed}, {args.members} Mitglieder")
    if args.report:
        with open(args.report, "w", encoding="utf-8") as f:
            f.write("\n".join(table) + f"\n\nStartwert {args.seed}, {args.members} Mitglieder.\n")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
