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
    time.sleep(0.05)
    left = group_members(p.pid)
    res["procs_left"] = left
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    res["tmp_left"] = os.listdir(tmp)
    with open(os.path.join(work, "out"), "rb") as f:
        text = f.read()
    res["break"] = b"<BREAK>" in text
    res["solved"] = b"vexocbc 1.0:" in text
    res["lost"] = (res["break"] and res["solved"]) or (
        sig == signal.SIGINT and res["code"] == 2 and not res["break"])
    shutil.rmtree(tmp, ignore_errors=True)
    return res


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vexo")
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--limit", type=float, default=1.0)
    a = ap.parse_args()
    vexo = os.path.abspath(a.vexo)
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
