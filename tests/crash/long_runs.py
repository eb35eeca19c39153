"""The long runs of plvx-cli, and an association brought through the command line to the moment
before each of them. Shared by the crash test (kills at random moments) and the fault sweep (a full
disk, short writes, I/O errors and kills before each disk sync)."""
import hashlib
import os
import shutil
import subprocess
import sys
import time
from decimal import Decimal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "year"))
from plvx_year import BANK, CASH, Year, money  # noqa: E402

METERS = 40
VOUCHERS = 60
IMPORTED = 300
YEAR = 2026


class Run:
    """One long run: the command, the stage it starts from, and what tells its outcome."""

    def __init__(self, name, stage, args, outcome, today=None, resumable=False, output=None):
        self.name = name
        self.stage = stage
        self.args = args
        self.outcome = outcome          # Year -> a value that is either "before" or "after"
        self.today = today
        self.resumable = resumable        # it works in committed steps: the rerun does the rest
        self.output = output              # a file the run writes besides the books (start directory)
        self.before = None
        self.after = None
        self.duration = 0.0


def settlements(y):
    return y.scalar("SELECT count(*) FROM WABRECHNUNG WHERE Jahr = 2026")


def invoices(y):
    return y.scalar("SELECT count(*) FROM JAHRESRECHNUNG WHERE Rechnungsjahr = 2026")


def open_total(y):
    return str(sum((money(i["Restbetrag"]) for i in y.invoices(YEAR)), Decimal(0)))


def sepa_state(y):
    files = [f for f in walk(y.assoc()) if f.lower().endswith(".xml")]
    for f in files:
        y.check_sepa(f)
    return len(files)


def sepa_register(y):
    return f"{sepa_state(y)}/{y.scalar('SELECT count(*) FROM SEPADATEI')}"


def posted_expenses(y):
    return y.scalar("SELECT COALESCE(sum(Soll), 0) FROM KONTO WHERE Jahr = 2026 AND KNr = 5100")


def persons(y):
    return y.scalar("SELECT count(*) FROM PERSON")


def gardens(y):
    return y.scalar("SELECT count(*) FROM GARTEN")


def levies(y):
    return y.scalar("SELECT count(*) FROM UMLAGE")


def account_sheets(y):
    return y.scalar("SELECT count(*) FROM KONTENBLATT WHERE Jahr = 2026")


def journals(y):
    return y.scalar("SELECT count(*) FROM JOURNAL WHERE Jahr = 2026")


def backups(y):
    dasi = os.path.join(y.assoc(), "DaSi")
    return sum(1 for d in os.listdir(dasi)
               if os.path.isfile(os.path.join(dasi, d, "plvx.db")) and not d.endswith(".neu"))


def calendar_year(y):
    status = y.scalar("SELECT Kalenderjahr FROM PROGRAMMSTATUS")
    accounts = y.scalar("SELECT count(*) FROM KONTO WHERE Jahr = 2027")
    return f"{status}/{accounts}"


def closed_year(y):
    return y.scalar("SELECT Jahresabschluss FROM PROGRAMMSTATUS")


def billing_year(y):
    return y.scalar("SELECT Jahresrechnung FROM PROGRAMMSTATUS")


def walk(folder):
    for dirpath, _, names in os.walk(folder):
        for n in names:
            yield os.path.join(dirpath, n)


def person_csv(path, count):
    with open(path, "w", encoding="utf-8") as f:
        f.write("Name;Vorname;Strasse;PLZ;Ort\n")
        for i in range(count):
            f.write(f"Absturz{i:04d};Erika;Teststraße {i + 1};04109;Leipzig\n")


def garden_csv(path, colony, count):
    with open(path, "w", encoding="utf-8") as f:
        f.write("GBez;Kolonie;Flaeche\n")
        for i in range(count):
            f.write(f"Z{i:04d};{colony};{300 + i}\n")


def tables(db):
    return [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]


def column_digests(y):
    """Each column of each table as a digest of its sorted values: what two runs leave differently."""
    digests = {}
    with y.database() as db:
        for t in tables(db):
            cur = db.execute(f'SELECT * FROM "{t}"')
            names = [d[0] for d in cur.description]
            rows = cur.fetchall()
            for i, c in enumerate(names):
                digests[(t, c)] = hashlib.sha1(repr(sorted(repr(r[i]) for r in rows)).encode()).hexdigest()
    return digests


# The run protocol shown after each run: the run replaces it, it is no part of the books.
PROTOCOL = "PROTOKOLL"


def fingerprint(y, volatile=frozenset()):
    """Each table as a digest of its sorted rows, without the columns that differ from run to run
    (times of day) and without the run protocol: equal digests, equal books."""
    digests = {}
    with y.database() as db:
        for t in tables(db):
            if t == PROTOCOL:
                continue
            if t == "sqlite_sequence":
                rows = sorted(repr(r) for r in db.execute("SELECT * FROM sqlite_sequence WHERE name <> ?", (PROTOCOL,)))
                digests[t] = hashlib.sha1("\n".join(rows).encode()).hexdigest()
                continue
            names = [r[1] for r in db.execute(f'PRAGMA table_info("{t}")') if (t, r[1]) not in volatile]
            columns = ", ".join(f'"{c}"' for c in names) or "NULL"
            rows = sorted(repr(r) for r in db.execute(f'SELECT {columns} FROM "{t}"'))
            digests[t] = hashlib.sha1("\n".join(rows).encode()).hexdigest()
    return digests


class Harness:
    def __init__(self, cli, schemas, members, work, vouchers=VOUCHERS):
        self.cli = cli
        self.schemas = schemas
        self.members = members
        self.vouchers = vouchers
        self.work = work
        self.stages = {}
        self.placeholders = {}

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
        y.run("demo", "--members", self.members, "--seed", 5, "--stammdaten")
        y.run("start")
        y.run("account", "add", BANK, "--year", YEAR, "--name", "Bank")
        y.run("account", "add", CASH, "--year", YEAR, "--name", "Kasse")
        y.run("payment-accounts", "set", BANK, BANK, CASH, CASH)
        y.run("closing", "confirm", "b", "--year", YEAR)
        y.run("consumption", "settings", "w", "--method", "o", "--period", "current", "--preis1", "2,15",
              "--jahresrechnung", 1)
        tenanted = [g for g in y.run("garden", "list", json_out=True)["rows"] if g["Paechter"]][:METERS]
        y.today = "30.09.2025"
        for i, g in enumerate(tenanted):
            y.run("meter", "add", "w", "--garten", g["GBez"].strip(), "--nummer", f"W{i + 1}", "--hauptzaehler", 1,
                  "--preisklasse", 1, "--stand", 100, "--date", "30.09.2025")
        y.today = "01.10.2026"
        for i in range(len(tenanted)):
            y.run("reading", "add", "w", f"W{i + 1}", "--date", "30.09.2026", "--stand", 110 + i)
        person_csv(os.path.join(y.root, "personen.csv"), IMPORTED)
        colony = y.run("colony", "list", json_out=True)["rows"][0]["KolonieNr"]
        garden_csv(os.path.join(y.root, "gaerten.csv"), colony, IMPORTED // 3)
        self.snapshot("settle", y)
        y.run("settle", "w", "--batch", "--date", "01.10.2026")
        y.today = "01.11.2026"
        self.snapshot("invoices", y)
        y.run("invoices", "create", "--date", "01.11.2026")
        self.snapshot("sepa", y)
        y.run("sepa", "create", "L", "--due", "20.11.2026")
        self.placeholders["@sepa"] = str(max(int(f["DateiNr"]) for f in y.run("sepa", "list", json_out=True)["rows"]))
        self.snapshot("collective", y)
        y.run("payment", "collective", "book", "L", "--konto", "bank1", "--date", "20.11.2026")
        self.snapshot("storno", y)
        y.today = "01.12.2026"
        for i in range(self.vouchers):
            y.run("voucher", "add", "--year", YEAR, "--date", "01.12.2026", "--konto", 5100, "--gegenkonto", BANK,
                  "--betrag", f"{10 + i},00", "--seite", "s", "--beleg", f"B{i}")
        self.snapshot("vouchers", y)
        backup = y.run("backup", "--suffix", " - Absturz").stdout.strip()
        y.run("levy", "add", "--name", "Nach der Sicherung", "--betrag", "5,00")
        self.snapshot("restore", y)
        self.placeholders["@backup"] = os.path.relpath(backup, y.root)
        self.snapshot("yearchange", y)
        y.today = "05.01.2027"
        y.run("start")
        self.snapshot("yearend", y)
        y.run("year-end", "close")
        self.snapshot("billingclose", y)

    def runs(self):
        return [
            Run("Verbrauchsabrechnung", "settle", ["settle", "w", "--batch", "--date", "01.10.2026"], settlements),
            Run("Jahresrechnungen", "invoices", ["invoices", "create", "--date", "01.11.2026"], invoices),
            Run("Rechnungen zurücknehmen", "sepa", ["invoices", "takeback"], invoices),
            Run("Lastschriftdatei", "sepa", ["sepa", "create", "L", "--due", "20.11.2026"], sepa_state),
            Run("Lastschriftdatei zurücknehmen", "collective", ["sepa", "takeback", "@sepa"], sepa_register),
            Run("Sammelzahlung", "collective",
                ["payment", "collective", "book", "L", "--konto", "bank1", "--date", "20.11.2026"], open_total),
            Run("Sammelzahlung stornieren", "storno",
                ["payment", "collective", "storno", "L", "--konto", "bank1", "--date", "20.11.2026"], open_total),
            Run("Belege buchen", "vouchers", ["voucher", "post", "--year", YEAR], posted_expenses, resumable=True),
            Run("Kontenblätter", "vouchers", ["account-sheets", "create", "--year", YEAR, "--pdf", "kontenblaetter.pdf"],
                account_sheets, output="kontenblaetter.pdf"),
            Run("Journal", "vouchers", ["journal", "create", "--year", YEAR, "--pdf", "journal.pdf"], journals,
                output="journal.pdf"),
            Run("Personenimport", "settle", ["import", "persons", "personen.csv"], persons),
            Run("Gartenimport", "settle", ["import", "gardens", "gaerten.csv"], gardens),
            Run("Sicherung laden", "restore", ["restore", "@backup"], levies),
            Run("Datensicherung", "restore", ["backup", "--suffix", " - Probe"], backups),
            Run("Jahreswechsel", "yearchange", ["start"], calendar_year, today="05.01.2027"),
            Run("Jahresabschluss", "yearend", ["year-end", "close"], closed_year),
            Run("Abrechnungsjahr abschließen", "billingclose", ["billing", "close"], billing_year),
        ]

    def fresh(self, run, tag):
        source, today = self.stages[run.stage]
        root = os.path.join(self.work, f"try-{tag}")
        shutil.rmtree(root, ignore_errors=True)
        shutil.copytree(source, root, symlinks=True)
        y = self.year(root)
        y.today = run.today or today
        # The stages are kept as files; on the server runs each try moves to a schema of its own.
        y.move_to_server_when_asked()
        return y

    def args(self, run):
        return [self.placeholders.get(str(a), str(a)) for a in run.args]

    def reference(self, run, env=None):
        """The run undisturbed: its outcome before and after, and how long it takes."""
        y = self.fresh(run, "ref")
        run.before = run.outcome(y)
        started = time.monotonic()
        p = subprocess.run(y.command() + self.args(run), cwd=y.root, capture_output=True, text=True, env=env)
        run.duration = time.monotonic() - started
        if p.returncode != 0:
            raise AssertionError(f"{run.name}: der ungestörte Lauf endete mit {p.returncode}: {p.stderr}")
        run.after = run.outcome(y)
        if run.after == run.before:
            raise AssertionError(f"{run.name}: der Lauf ändert nichts, was die Prüfung sieht ({run.before})")
        return y
