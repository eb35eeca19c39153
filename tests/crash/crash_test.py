#!/usr/bin/env python3
"""Killing plvx-cli in the middle of its long runs, as a power cut would.

An association is brought, through the command line, to the moment before each run (see
long_runs.py) and copied away. For each run and each kill, a fresh copy is taken, the run is started
and killed with SIGKILL at a random moment within the time it takes whole; then the database must
open, `plvx-cli check` be clean, the books agree with themselves and with ledger, and the run have
happened whole or not at all. The same run started again must then finish (or refuse because it is
done), leaving the state of an undisturbed run.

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

from long_runs import YEAR, Harness


def kill(h, run, rng, n):
    """One kill; returns (delay in ms, what was found: None when all is well)."""
    y = h.fresh(run, n)
    delay = rng.uniform(0.0, run.duration)
    p = subprocess.Popen(y.command() + h.args(run), cwd=y.root, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    time.sleep(delay)
    p.send_signal(signal.SIGKILL)
    p.wait()
    try:
        # The next start finds the association whole.
        y.run("start")
        y.check_invariants(YEAR)
        state = run.outcome(y)
        if state not in (run.before, run.after) and not run.resumable:
            return delay, f"halb gelaufen: {state} (vorher {run.before}, nachher {run.after})"
        if state == run.after:
            return delay, None
        # Started again, the run finishes and leaves what an undisturbed run leaves.
        again = subprocess.run(y.command() + h.args(run), cwd=y.root, capture_output=True, text=True)
        if again.returncode != 0:
            return delay, f"Wiederholung endete mit {again.returncode}: {again.stderr.strip()}"
        y.check_invariants(YEAR)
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
                delay, problem = kill(h, run, rng, n)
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
