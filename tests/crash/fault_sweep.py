#!/usr/bin/env python3
"""An unlucky disk under every long run: each write and disk sync of the run fails in turn.

plvx-cli runs under the preload shim (fault_shim.c) on a fresh copy of the association prepared
before each run (long_runs.py). First the run is counted undisturbed (how many writes and syncs on
the association's files); then for each fault kind n sweeps over that range:

  full      the n-th write fails with ENOSPC and so does every later one (the disk stays full)
  short     the n-th write writes only half, every later one fails (the disk fills up mid-write)
  eio       the n-th write or sync fails with EIO
  killsync  SIGKILL right before the n-th sync

After each fault the next start (without the shim) must find the association whole: `start` and
`check` pass, the books agree with themselves and with ledger, the receivables equal the open
amounts, every SEPA file in Datenaustausch has its register row and every row its file, and the
books are exactly as before or after the run (a resumable run: a state its rerun completes). A run
the fault hit must end with a German message and a non-zero exit; a file it was to write is whole or
absent. Each finding is printed with run, kind, n and what was wrong.

Usage: fault_sweep.py PLVX_CLI --shim plvx_fault_shim.so [--all | --sample K] [--kinds K,..]
                      [--runs NAME,..] [--members N] [--vouchers N] [--jobs J] [--report FILE]
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

from long_runs import PROTOCOL, YEAR, Harness, column_digests, fingerprint

KINDS = ("full", "short", "eio", "killsync")
# Texts of SQLite and the C library that must never reach the treasurer untranslated.
ENGLISH = re.compile(r"database or disk is full|disk I/O error|No space left on device|Input/output error|"
                     r"database is locked|unable to open|SQL logic error|database disk image|error code|"
                     r"\(COMMIT\)|\(BEGIN\)|\(ROLLBACK\)|Unknown error", re.I)


def sample(total, k):
    """n for one run and kind: the first and last two, and k evenly spaced between."""
    if total <= 0:
        return []
    picks = {1, 2, total - 1, total}
    picks |= {1 + round(i * (total - 1) / (k + 1)) for i in range(1, k + 1)}
    return sorted(n for n in picks if 1 <= n <= total)


class Sweep:
    def __init__(self, harness, shim, work):
        self.h = harness
        self.shim = shim
        self.work = work

    def env(self, root, count_file, kind=None, at=None):
        env = dict(os.environ, LD_PRELOAD=self.shim, PLVX_FAULT_DIR=root, PLVX_FAULT_COUNT=count_file)
        # A sanitized plvx-cli wants its runtime first in line; the shim comes first here.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        if kind:
            env.update(PLVX_FAULT_KIND=kind, PLVX_FAULT_AT=str(at))
        return env

    @staticmethod
    def read_count(path):
        """(writes, syncs, the file the fault hit or None, whether that was a folder)"""
        try:
            with open(path, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return 0, 0, None, False
        writes, syncs = (int(x) for x in data[:64].split()[:2])
        line = data[64:].split(b"\n")[0].decode(errors="replace") if len(data) > 64 else ""
        return writes, syncs, line[2:] or None, line.startswith("d ")

    def count(self, run, tag):
        """The run undisturbed under the shim: its range, and the books before and after. Each is
        taken twice: what differs between the two (times of day) is left out of the comparison."""
        befores, afters = [], []
        for k in range(2):
            # Before: the stage as its own day's start leaves it (the year change is a start on a
            # later day, and the next start after any fault is one too).
            y = self.h.fresh(run, f"{tag}-vorher{k}")
            y.today = self.h.stages[run.stage][1]
            y.run("start")
            befores.append(y)
            y = self.h.fresh(run, f"{tag}-nachher{k}")
            counter = os.path.join(self.work, f"{tag}.count")
            run.before = run.outcome(y)
            started = time.monotonic()
            p = subprocess.run(y.command() + self.h.args(run), cwd=y.root, capture_output=True, text=True,
                               env=self.env(y.root, counter))
            run.duration = time.monotonic() - started
            if p.returncode != 0:
                raise AssertionError(f"{run.name}: der ungestörte Lauf endete mit {p.returncode}: {p.stderr}")
            run.writes, run.syncs, _, _ = self.read_count(counter)
            y.run("start")
            run.after = run.outcome(y)
            afters.append(y)
        volatile = set()
        for a, b in (befores, afters):
            da, db = column_digests(a), column_digests(b)
            volatile |= {k for k in set(da) | set(db) if da.get(k) != db.get(k)}
        for y in (befores[0], afters[0]):
            y.check_invariants(YEAR)
        run.volatile = frozenset(volatile)
        run.before_fp = fingerprint(befores[0], run.volatile)
        run.after_fp = fingerprint(afters[0], run.volatile)
        run.before_seq, run.after_seq = sequences(befores[0]), sequences(afters[0])
        for y in befores + afters:
            shutil.rmtree(y.root, ignore_errors=True)

    def range_of(self, run, kind):
        return {"full": run.writes, "short": run.writes, "eio": run.writes + run.syncs,
                "killsync": run.syncs}[kind]

    def trial(self, run, tag, kind, n):
        """One fault; returns the list of what was wrong (empty when all is well)."""
        y = self.h.fresh(run, f"{tag}-{kind}-{n}")
        counter = os.path.join(self.work, f"{tag}-{kind}-{n}.count")
        try:
            try:
                p = subprocess.run(y.command() + self.h.args(run), cwd=y.root, capture_output=True, text=True,
                                   env=self.env(y.root, counter, kind, n), timeout=300)
            except subprocess.TimeoutExpired:
                return ["der Lauf hängt (nach 300 s abgebrochen)"]
            _, _, target, folder = self.read_count(counter)
            # Messages name the start directory of this one try: the same finding reads the same.
            return [text.replace(y.root, "START") for text in self.judge(run, y, p, kind, target, folder)]
        finally:
            shutil.rmtree(y.root, ignore_errors=True)
            if os.path.exists(counter):
                os.remove(counter)

    def judge(self, run, y, p, kind, target, folder):
        problems = []
        # Qt's own notes on the environment are not the program's messages.
        said = [l for l in (p.stderr + "\n" + p.stdout).splitlines() if l.strip() and not l.startswith("QStandardPaths:")]
        errors = [l for l in said if l.startswith("Fehler")]
        message = (errors or said or [""])[-1]
        english = [l for l in said if ENGLISH.search(l)]
        # A temporary file's random ending would part findings that are one.
        where = re.sub(r"\.[A-Za-z0-9]{6}$", ".XXXXXX", os.path.relpath(target, y.root)) if target else None
        # A failed sync of a folder's entries is one SQLite itself lets pass; the lock file's
        # content is information only.
        needed = target is not None and not folder and os.path.basename(target) != "plvx.lock"
        if kind != "killsync":
            if target is None and p.returncode != 0:
                problems.append(f"ohne Fehler endete der Lauf mit {p.returncode}: {message}")
            if p.returncode != 0 and not errors:
                problems.append(f"Ende {p.returncode} ohne Fehlermeldung: {message[:200]!r}")
            if english:
                problems.append(f"Meldung nicht deutsch: {english[0][:200]!r}")
            if p.returncode == 0 and needed:
                problems.append(f"Fehler an {where} als Erfolg gemeldet (Ende 0)" +
                                (f", obwohl gemeldet: {errors[0][:160]!r}" if errors else ""))

        # The next start finds the association whole.
        start = y.run("start", ok=False)
        if start.returncode != 0:
            return problems + [f"der nächste Start endete mit {start.returncode}: {start.stderr.strip()[:300]}"]
        try:
            with y.database() as db:
                integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
            if integrity != "ok":
                problems.append(f"Datenbank beschädigt: {integrity}")
            check = y.run("check", ok=False).stdout
            if "vollständig" not in check:
                problems.append(f"check meldet: {check.strip()[:300]}")
        except sqlite3.Error as e:
            problems.append(str(e))
        problems += self.register(y)
        problems += self.backups(y)

        state = self.state(run, y)
        # Books exactly as before or after are books whose invariants count() has checked once;
        # any other state is checked in full.
        if state == "dazwischen":
            problems += self.invariants(y)
        if state == "dazwischen" and run.resumable:
            again = subprocess.run(y.command() + self.h.args(run), cwd=y.root, capture_output=True, text=True)
            if again.returncode != 0:
                problems.append(f"die Wiederholung endete mit {again.returncode}: {again.stderr.strip()[:200]}")
            y.run("start", ok=False)
            state = self.state(run, y)
            if state != "nachher":
                problems += self.invariants(y)
                done = run.outcome(y) == run.after
                problems.append(("die Wiederholung vollendet den Lauf, aber anders als ein ungestörter Lauf: " if done
                                 else "die Wiederholung vollendet den Lauf nicht: ") + self.difference(run, y))
        elif state == "dazwischen":
            problems.append("halb gelaufen: " + self.difference(run, y))
        if state == "vorher" and p.returncode == 0:
            problems.append("Erfolg gemeldet (Ende 0), aber der Lauf ist nicht geschehen")
        if run.output:
            problems += self.output(run, y, p, state)
        return problems

    @staticmethod
    def invariants(y):
        try:
            y.check_invariants(YEAR)
        except AssertionError as e:
            return [str(e)]
        return []

    def state(self, run, y):
        fp = fingerprint(y, run.volatile)
        if fp == run.after_fp:
            return "nachher"
        if fp == run.before_fp:
            return "vorher"
        return "dazwischen"

    def difference(self, run, y):
        """Which tables the run changes are already as after it, which still as before, and which
        neither (for the sequence table: which counters)."""
        fp = fingerprint(y, run.volatile)
        groups = {"schon nachher": [], "noch vorher": [], "weder noch": []}
        for t in sorted(set(fp) | set(run.after_fp)):
            if run.before_fp.get(t) == run.after_fp.get(t) and fp.get(t) == run.after_fp.get(t):
                continue
            group = ("schon nachher" if fp.get(t) == run.after_fp.get(t) else
                     "noch vorher" if fp.get(t) == run.before_fp.get(t) else "weder noch")
            groups[group].append(t)
        seq = sequences(y)
        counters = [f"{name} {value} (vorher {run.before_seq.get(name)}, nachher {run.after_seq.get(name)})"
                    for name, value in sorted(seq.items())
                    if name != PROTOCOL and value not in (run.before_seq.get(name), run.after_seq.get(name))]
        text = "; ".join(f"{g}: {', '.join(ts)}" for g, ts in groups.items() if ts)
        if counters:
            text += "; Zähler: " + ", ".join(counters)
        return f"{run.outcome(y)} (vorher {run.before}, nachher {run.after}); {text}"

    def register(self, y):
        """Every SEPA file in Datenaustausch has its row, every row its file."""
        folder = os.path.join(y.assoc(), "Datenaustausch")
        files = {n for n in os.listdir(folder) if n.lower().endswith(".xml")} if os.path.isdir(folder) else set()
        rows = {str(r[0]).strip() for r in sqlite_rows(y, "SELECT DateiName FROM SEPADATEI")}
        problems = [f"SEPA-Datei {f} ohne Registerzeile" for f in sorted(files - rows)]
        for f in sorted(files):
            try:
                y.check_sepa(os.path.join(folder, f))
            except AssertionError as e:
                problems.append(f"SEPA-Datei {f} ist nicht gültig: {str(e)[-200:]}")
        problems += [f"Registerzeile {r} ohne SEPA-Datei" for r in sorted(rows - files)]
        return problems

    def backups(self, y):
        """Every backup in DaSi can be loaded: a half-copied one only under its temporary name."""
        problems = []
        dasi = os.path.join(y.assoc(), "DaSi")
        for d in sorted(os.listdir(dasi)) if os.path.isdir(dasi) else []:
            if d.endswith(".neu") or not os.path.isdir(os.path.join(dasi, d)):
                continue
            db = os.path.join(dasi, d, "plvx.db")
            try:
                with sqlite3.connect(f"file:{db}?mode=ro&immutable=1", uri=True) as c:
                    result = c.execute("PRAGMA integrity_check").fetchone()[0]
                    c.execute("SELECT count(*) FROM PROGRAMMSTATUS").fetchone()
            except sqlite3.Error as e:
                result = str(e)
            if result != "ok":
                problems.append(f"Datensicherung {d} ist nicht ganz: {result[:120]}")
        return problems

    def output(self, run, y, p, state):
        """The file the run writes besides the books: whole when the run says so, never half."""
        path = os.path.join(y.root, run.output)
        if not os.path.exists(path):
            if p.returncode == 0 or state == "nachher":
                return [f"{run.output} fehlt, obwohl der Lauf " +
                        ("Erfolg meldet" if p.returncode == 0 else "in den Büchern steht")]
            return []
        whole = subprocess.run(["pdfinfo", path], capture_output=True).returncode == 0
        if not whole:
            return [f"{run.output} ist nicht vollständig ({os.path.getsize(path)} Bytes)" +
                    (", Ende 0" if p.returncode == 0 else ", bleibt liegen")]
        return []


def sequences(y):
    return {name: value for name, value in sqlite_rows(y, "SELECT name, seq FROM sqlite_sequence")}


def sqlite_rows(y, sql):
    with y.database() as db:
        return db.execute(sql).fetchall()


def write_report(args, rows, findings, started, final=False):
    """The table and the findings so far (a long sweep that is stopped still leaves its report)."""
    minutes = (time.monotonic() - started) / 60
    table = ["| Lauf | Schreibvorgänge | Syncs | Fehlerart | Versuche | mit Befund |", "|---|---:|---:|---|---:|---:|"]
    table += [f"| {name} | {w} | {s} | {kind} | {tried} | {bad} |" for name, w, s, kind, tried, bad in rows]
    scope = "alle n" if args.all else f"Stichprobe ({args.sample} gleichmäßig verteilte n, die ersten und letzten zwei)"
    summary = (f"{scope}, {args.members} Mitglieder, {args.vouchers} Belege, {minutes:.1f} Minuten mit "
               f"{args.jobs} Prozessen" + ("" if final else ", noch nicht zu Ende"))
    if final:
        print("\n".join(table))
        print(summary)
    if not args.report:
        return
    with open(args.report, "w", encoding="utf-8") as f:
        f.write("\n".join(table) + f"\n\n{summary}.\n")
        if findings:
            f.write("\nBefunde, nach Lauf, Fehlerart und Art des Befunds (n: das kleinste und das größte):\n\n")
            for (name, kind, what), (ns, example) in group(findings).items():
                f.write(f"- {name}, {kind}, n={min(ns)}…{max(ns)} ({len(ns)}×): {example[:240]}\n")


def group(findings):
    """Findings of one kind (the text before its first colon, numbers aside) together, with their n
    and the first one's full text."""
    grouped = {}
    for name, kind, n, problem in findings:
        what = re.sub(r"\d+", "#", problem.split(":")[0])
        ns, example = grouped.setdefault((name, kind, what), ([], problem))
        ns.append(n)
    return grouped


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--shim", required=True)
    ap.add_argument("--all", action="store_true", help="every n of every run (else a sample)")
    ap.add_argument("--sample", type=int, default=2, help="evenly spaced n besides the first and last two")
    ap.add_argument("--kinds", default=",".join(KINDS))
    ap.add_argument("--runs", default="", help="names of the runs to sweep (default: all)")
    ap.add_argument("--members", type=int, default=40)
    ap.add_argument("--vouchers", type=int, default=20, help="vouchers to post (each is a transaction of its own)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--schemas", default=os.environ.get("PLVX_SEPA_SCHEMA_DIR", ""))
    ap.add_argument("--report", help="Markdown file that receives the summary table and the findings")
    args = ap.parse_args()

    kinds = [k for k in args.kinds.split(",") if k]
    wanted = {r for r in args.runs.split(",") if r}
    work = tempfile.mkdtemp(prefix="plvx-faults-")
    h = Harness(os.path.abspath(args.cli), args.schemas, args.members, work, args.vouchers)
    sweep = Sweep(h, os.path.abspath(args.shim), work)
    rows, findings = [], []
    started = time.monotonic()
    try:
        h.prepare()
        runs = [r for r in h.runs() if not wanted or r.name in wanted]
        for i, run in enumerate(runs):
            sweep.count(run, f"r{i}")
            print(f"{run.name}: {run.writes} Schreibvorgänge, {run.syncs} Syncs, "
                  f"{run.duration * 1000:.0f} ms ungestört", flush=True)
            for kind in kinds:
                total = sweep.range_of(run, kind)
                ns = list(range(1, total + 1)) if args.all else sample(total, args.sample)
                with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                    results = list(zip(ns, pool.map(lambda n: sweep.trial(run, f"r{i}", kind, n), ns)))
                bad = [(n, problems) for n, problems in results if problems]
                for n, problems in bad:
                    for problem in problems:
                        line = f"{run.name} | {kind} | n={n} | {problem}"
                        print("BEFUND " + line, flush=True)
                        findings.append((run.name, kind, n, problem))
                print(f"  {kind}: {len(ns)} Versuche, {len(bad)} mit Befund", flush=True)
                rows.append((run.name, run.writes, run.syncs, kind, len(ns), len(bad)))
                write_report(args, rows, findings, started)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    write_report(args, rows, findings, started, final=True)
    sys.exit(1 if findings else 0)


if __name__ == "__main__":
    main()
