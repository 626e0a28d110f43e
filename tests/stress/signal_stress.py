#!/usr/bin/env python3
"""Sends SIGINT, SIGTERM and SIGHUP at random moments into a solve.

    signal_stress.py <vexo> [--runs N] [--seed S] [--limit SECONDS]

Not a test of the suite (nothing here runs under ctest): a stress tool.
For each signal it runs the session N times (default 200) on a mid-size
model (generation, presolve, the problem file, the solver vexocbc, the
solution read back), sending the signal at an offset drawn uniformly from
the length of an undisturbed run, and checks each run:

  - the session has ended within the limit (default 1 s) of the signal
    (a SIGINT may instead reach the solver, which then stops early; the
    batch session ends after the command either way);
  - its temporary folder (TMPDIR) is empty: no problem or solution file;
  - no process of its process group is left (the solver child);
  - an interrupt is not lost: "<BREAK>" (the command broken) never comes
    together with a solver that ran to its answer, which would mean the
    solver was started with the break pending; and a session that an
    interrupt ended with code 2 has said "<BREAK>".

Prints a table per signal and exits 1 when any run failed.

    signal_stress.py --solver <vexocbc> [--runs N] [--seed S] [--limit S]
                     [--span SECONDS]

With --solver the program is the default solver alone, run N times
(default 500) on a hard integer program (tests/vexocbc/nl/market_split.nl)
and sent SIGINT at an offset drawn uniformly from 0 to --span (default 2)
seconds after its start.  Each run must end within the limit (default
2 s) of the signal with exit 0 and a solution file saying "interrupted";
only a signal sent before the solver's handler stands (SIGINT not yet
caught, as /proc shows it just before the signal) may instead end it by
the signal's default action.  No process of its process group may be
left.  Prints the counts and exits 1 when any run failed.
"""
import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MODEL = """\
param n := 400;
set I := 1..n;
param w{i in I, j in I} := sum{k in 1..20} ((i*k + j) mod 13);
var x{I} >= 0, <= 1;
minimize o: sum{i in I} (i mod 7 + 1) * x[i];
s.t. c{j in I}: sum{i in I} w[i,j] * x[i] >= 1;
"""
RUN = """\
model mid.mod;
option solver vexocbc;
solve;
display solve_result_num;
"""


def reap_group(pgid):
    """The processes left in group pgid a moment after its leader ended,
    killed; their ids."""
    time.sleep(0.05)
    left = group_members(pgid)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return left


def group_members(pgid):
    """Process ids whose process group is pgid."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        if int(fields[2]) == pgid and fields[0] != "Z":
            found.append(int(name))
    return found


def one_run(vexo, work, offset, sig):
    """Runs the session once; returns a dict of what was seen."""
    tmp = tempfile.mkdtemp(dir=work, prefix="tmp")
    env = {
        "PATH": os.path.dirname(vexo) + ":/usr/bin:/bin",
        "HOME": work,
        "TMPDIR": tmp + "/",
    }
    out = open(os.path.join(work, "out"), "wb")
    start = time.monotonic()
    p = subprocess.Popen([vexo, "s.run"], cwd=work, env=env,
                         stdin=subprocess.DEVNULL, stdout=out,
                         stderr=subprocess.STDOUT, start_new_session=True)
    res = {"offset": offset, "before": False, "latency": None,
           "code": None, "tmp_left": [], "procs_left": []}
    if sig:
        delay = start + offset - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        if p.poll() is not None:
            res["before"] = True
        else:
            p.send_signal(sig)
    sent = time.monotonic()
    try:
        p.wait(timeout=30)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
        res["hung"] = True
    ended = time.monotonic()
    out.close()
    res["code"] = p.returncode
    res["elapsed"] = ended - start
    if sig and not res["before"]:
        res["latency"] = ended - sent
    # Children that outlived the session: still in its process group.
    res["procs_left"] = reap_group(p.pid)
    res["tmp_left"] = os.listdir(tmp)
    with open(os.path.join(work, "out"), "rb") as f:
        text = f.read()
    res["break"] = b"<BREAK>" in text
    res["solved"] = b"vexocbc 1.0:" in text
    res["lost"] = (res["break"] and res["solved"]) or (
        sig == signal.SIGINT and res["code"] == 2 and not res["break"])
    shutil.rmtree(tmp, ignore_errors=True)
    return res


HERE = os.path.dirname(os.path.abspath(__file__))
HARD = os.path.join(HERE, "..", "vexocbc", "nl", "market_split.nl")


def catches_sigint(pid):
    """Whether pid has a handler for SIGINT now."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) &
                                (1 << (signal.SIGINT - 1)))
    except OSError:
        pass
    return False


def solver_run(solver, work, offset, limit):
    """Runs the solver once on the hard problem and interrupts it offset
    seconds after its start; returns a dict of what was seen."""
    d = tempfile.mkdtemp(dir=work, prefix="run")
    stub = os.path.join(d, "stub")
    shutil.copy(HARD, stub + ".nl")
    env = {"PATH": "/usr/bin:/bin"}
    if "ASAN_OPTIONS" in os.environ:
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"]
    start = time.monotonic()
    p = subprocess.Popen([solver, stub, "-VEXO"], cwd=d, env=env,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)
    res = {"offset": offset, "caught": None, "latency": None, "hung": False}
    delay = start + offset - time.monotonic()
    if delay > 0:
        time.sleep(delay)
    res["caught"] = catches_sigint(p.pid)
    sent = time.monotonic()
    p.send_signal(signal.SIGINT)
    try:
        p.wait(timeout=max(limit, 30))
    except subprocess.TimeoutExpired:
        res["hung"] = True
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
    res["latency"] = time.monotonic() - sent
    res["code"] = p.returncode
    res["procs_left"] = reap_group(p.pid)
    try:
        with open(stub + ".sol", "rb") as f:
            res["sol"] = f.read()
    except OSError:
        res["sol"] = None
    res["interrupted"] = (res["code"] == 0 and res["sol"] is not None and
                          b"vexocbc 1.0: interrupted" in res["sol"])
    res["default"] = res["code"] == -signal.SIGINT and res["sol"] is None
    res["ok"] = (not res["hung"] and res["latency"] <= limit and
                 not res["procs_left"] and (res["interrupted"] or
                               (res["default"] and not res["caught"])))
    shutil.rmtree(d, ignore_errors=True)
    return res


def solver_main(a):
    # The child between its fork and its exec runs with this process's
    # handlers: Python's would take a SIGINT sent then and drop it.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    solver = os.path.abspath(a.program)
    rng = random.Random(a.seed)
    work = tempfile.mkdtemp(prefix="vexocbc_stress")
    rows = [solver_run(solver, work, rng.uniform(0, a.span), a.limit)
            for _ in range(a.runs)]
    shutil.rmtree(work, ignore_errors=True)
    lat = [r["latency"] for r in rows]
    bad = [r for r in rows if not r["ok"]]
    print(f"{solver}: {len(rows)} runs, SIGINT at 0 to {a.span} s "
          f"(seed {a.seed})")
    print(f"  interrupted (exit 0, solution file): "
          f"{sum(r['interrupted'] for r in rows)}")
    print(f"  ended by the default action, before the handler: "
          f"{sum(r['default'] and not r['caught'] for r in rows)}")
    print(f"  later than {a.limit} s: "
          f"{sum(r['latency'] > a.limit for r in rows)}, left going: "
          f"{sum(r['hung'] for r in rows)}, processes left: "
          f"{sum(len(r['procs_left']) for r in rows)}")
    print(f"  latency: median {statistics.median(lat):.3f} s, "
          f"max {max(lat):.3f} s")
    for r in bad:
        print(f"  FAIL at {r['offset']:.3f} s: code {r['code']}, latency "
              f"{r['latency']:.3f}, caught {r['caught']}, hung {r['hung']}, "
              f"processes {r['procs_left']}, solution "
              f"{(r['sol'] or b'')[:60]!r}")
    sys.exit(1 if bad else 0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program", help="vexo, or vexocbc with --solver")
    ap.add_argument("--solver", action="store_true")
    ap.add_argument("--runs", type=int)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--limit", type=float)
    ap.add_argument("--span", type=float, default=2.0)
    a = ap.parse_args()
    if a.solver:
        a.runs = a.runs or 500
        a.limit = a.limit or 2.0
        solver_main(a)
    a.runs = a.runs or 200
    a.limit = a.limit or 1.0
    vexo = os.path.abspath(a.program)
    rng = random.Random(a.seed)
    work = tempfile.mkdtemp(prefix="vexo_stress")
    with open(os.path.join(work, "mid.mod"), "w") as f:
        f.write(MODEL)
    with open(os.path.join(work, "s.run"), "w") as f:
        f.write(RUN)
    base = sorted(one_run(vexo, work, 0, 0)["elapsed"] for _ in range(3))
    length = base[1]
    print(f"undisturbed run: {length:.3f} s (median of 3)")
    failed = False
    print(f"{'signal':8} {'runs':>5} {'sent':>5} {'late':>5} {'max s':>7} "
          f"{'median s':>9} {'tmp left':>9} {'procs left':>11} "
          f"{'<BREAK>':>8} {'lost':>5}  exit codes")
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        rows = [one_run(vexo, work, rng.uniform(0, length), sig)
                for _ in range(a.runs)]
        lat = [r["latency"] for r in rows if r["latency"] is not None]
        late = [r for r in rows if r.get("hung") or
                (r["latency"] is not None and r["latency"] > a.limit)]
        tmp_left = [r for r in rows if r["tmp_left"]]
        procs_left = [r for r in rows if r["procs_left"]]
        lost = [r for r in rows if r["lost"]]
        codes = {}
        for r in rows:
            codes[r["code"]] = codes.get(r["code"], 0) + 1
        print(f"{sig.name:8} {len(rows):5} {len(lat):5} {len(late):5} "
              f"{max(lat, default=0):7.3f} "
              f"{statistics.median(lat) if lat else 0:9.3f} "
              f"{len(tmp_left):9} {len(procs_left):11} "
              f"{sum(r['break'] for r in rows):8} {len(lost):5}  "
              + " ".join(f"{c}:{n}" for c, n in sorted(codes.items(),
                                                     key=str)))
        for r in late + tmp_left + procs_left + lost:
            failed = True
            print(f"  {sig.name} at {r['offset']:.3f} s: latency "
                  f"{r['latency']}, code {r['code']}, tmp {r['tmp_left']}, "
                  f"processes {r['procs_left']}, lost {r['lost']}")
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
