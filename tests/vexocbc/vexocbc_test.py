#!/usr/bin/env python3
"""Tests of the default solver: vexocbc run on the problem files of nl/ in
the text form and in the binary form made from it, its solution files
compared with scipy's HiGHS and with the outcomes it must report.

    vexocbc_test.py <vexocbc> <test>
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import nltool  # noqa: E402

NL = os.path.join(HERE, "nl")
VEXOCBC = None
failures = []
# Every run's folder lies in one that goes at the end.
SCRATCH = tempfile.TemporaryDirectory(prefix="vexocbc_test.")


def scratch():
    return tempfile.mkdtemp(dir=SCRATCH.name)


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


# Each run of vexocbc has this limit; when it fires, the run's whole
# process group (vexocbc and its search) is killed and the test fails.
LIMIT = 600


def finish(proc, what, input=None):
    """Waits for proc (started in a session of its own) at most LIMIT
    seconds and returns its output; at the limit kills its process group.
    Any process left in the group afterwards is killed too."""
    try:
        out, err = proc.communicate(input, timeout=LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, err = proc.communicate()
        check(False, "%s: killed after %d s" % (what, LIMIT))
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except OSError:
        pass
    return out, err


def start(args, **kw):
    """vexocbc (or a program that runs it) in a process group of its own."""
    return subprocess.Popen(args, start_new_session=True, **kw)


def run(args):
    """As subprocess.run with text output captured, under the limit."""
    p = start(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
              text=True)
    out, err = finish(p, " ".join(args))
    return subprocess.CompletedProcess(args, p.returncode, out, err)


def children(pid):
    """The processes whose parent is pid."""
    found = []
    for e in os.listdir("/proc"):
        try:
            stat = open("/proc/%s/stat" % e).read()
        except (OSError, ValueError):
            continue
        # the fields after the command's name, which ends with ")"
        if int(stat[stat.rindex(")") + 2:].split()[1]) == pid:
            found.append(int(e))
    return found


def close(a, b):
    return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))


def all_close(a, b):
    return len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))


class Run:
    """vexocbc on a copy of a problem file (or given text) in a scratch
    folder, as "stub.nl"."""

    def __init__(self, name=None, form="g", text=None, options=None,
                 args=("-VEXO",), interrupt=None, prefix=()):
        self.dir = scratch()
        self.stub = os.path.join(self.dir, "stub")
        nl = self.stub + ".nl"
        if text is not None:
            open(nl, "wb").write(text if isinstance(text, bytes)
                                 else text.encode())
        elif form == "g":
            open(nl, "w").write(open(os.path.join(NL, name + ".nl")).read())
        else:
            nltool.to_binary(os.path.join(NL, name + ".nl"), nl)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        if "ASAN_OPTIONS" in os.environ:
            env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"]
        if options is not None:
            env["vexocbc_options"] = options
        proc = start(list(prefix) + [VEXOCBC, self.stub] + list(args),
                     env=env, stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE, text=True)
        if interrupt:
            interrupt(proc)
        self.out, self.err = finish(proc, name or "text")
        self.rc = proc.returncode
        sol = self.stub + ".sol"
        self.sol = nltool.read_sol(sol) if os.path.exists(sol) else None
        self.sol_text = open(sol).read() if self.sol else None

    def solved(self, where):
        """Whether the run left a solution file; a failure when it did
        not (it failed, or was killed at the limit), so that the case's
        checks are skipped and the test goes on to the next case."""
        check(self.sol is not None, "%s: no solution file (exit code %s) %r"
              % (where, self.rc, self.err))
        return self.sol is not None

    def objective(self):
        m = re.search(r"; objective (\S+)", self.sol["message"])
        return float(m.group(1)) if m else None


def problems(names):
    for name in names:
        for form in "gb":
            yield name, form


def test_oracle():
    """Values, duals and objective equal HiGHS's within 1e-9 relative."""
    for name, form in problems(["lp_max", "lp_min1", "lp_mixed_min",
                                "lp_mixed_max", "mip_max", "mip_last"]):
        where = "%s (%s)" % (name, form)
        ref = nltool.oracle(nltool.read_nl(os.path.join(NL, name + ".nl")))
        r = Run(name, form)
        check(r.rc == 0, where + ": exit code %d" % r.rc)
        if not r.solved(where):
            continue
        obj, x, y = ref
        check(r.sol["code"] == 0, where + ": code %d" % r.sol["code"])
        check(all_close(r.sol["x"], x), where + ": x %s, HiGHS %s" %
              (r.sol["x"], x))
        check(close(r.objective(), obj), where + ": objective %s, HiGHS %s"
              % (r.objective(), obj))
        if y is None:
            check(r.sol["y"] == [], where + ": duals of a MIP")
        else:
            check(all_close(r.sol["y"], y), where + ": duals %s, HiGHS %s" %
                  (r.sol["y"], y))


def test_duals():
    """Duals are d(objective)/d(row bound) in the problem's sense."""
    for name, y in [("lp_min1", [3.0]), ("lp_max", [0.75, 0.5])]:
        r = Run(name)
        if r.solved(name):
            check(all_close(r.sol["y"], y), "%s: duals %s" % (name,
                                                              r.sol["y"]))


def test_mip():
    """Integer columns are the last nbv + niv: all of them, or only y."""
    for form in "gb":
        r = Run("mip_max", form)
        if r.solved("mip_max (%s)" % form):
            check(r.sol["x"] == [4.0, 0.0] and r.objective() == 20.0,
                  "mip_max: %s" % r.sol)
            check(r.sol["counts"] == [2, 0, 2, 2], "mip_max: counts %s" %
                  r.sol["counts"])
        r = Run("mip_last", form)
        if r.solved("mip_last (%s)" % form):
            check(r.sol["x"][1] == 1.0 and close(r.objective(), 62 / 3),
                  "mip_last: %s" % r.sol)
        # the library's point leaves a continuous column short of its best
        # for the integer values; the simplex library's replaces it
        r = Run("mip_polish", form)
        if r.solved("mip_polish (%s)" % form):
            check(close(r.objective(), -2.25) and close(r.sol["x"][0], 0.25),
                  "mip_polish: %s" % r.sol)
        # the library's integer preprocessing calls this one infeasible (an
        # integer column free below), and cuts off the optimum of the next
        r = Run("mip_preprocess", form)
        if r.solved("mip_preprocess (%s)" % form):
            check(r.sol["code"] == 0 and close(r.objective(), -1.5) and
                  close(r.sol["x"][0], 0.5), "mip_preprocess: %s" % r.sol)
        r = Run("mip_cut_optimum", form)
        if r.solved("mip_cut_optimum (%s)" % form):
            check(r.sol["code"] == 0 and close(r.objective(), 0.55 / 3) and
                  close(r.sol["x"][0], 0.5), "mip_cut_optimum: %s" % r.sol)
        # without preprocessing the feasibility pump's point ended this search
        # short of the optimum (x[2] 0, objective 0)
        r = Run("mip_pump", form)
        if r.solved("mip_pump (%s)" % form):
            check(r.sol["code"] == 0 and close(r.objective(), 0.5) and
                  close(r.sol["x"][2], 1.5), "mip_pump: %s" % r.sol)
        # without preprocessing the library fails an assertion on this one;
        # the search with it finds the optimum, and the failure says nothing
        r = Run("mip_assert", form)
        if r.solved("mip_assert (%s)" % form):
            check(r.sol["code"] == 0 and close(r.objective(), -6) and
                  close(r.sol["x"][0], 1.5) and r.err == "",
                  "mip_assert: %s %r" % (r.sol, r.err))
        # the library's search with preprocessing dies on an assertion
        # (a row index out of range in its clean-up); the search without
        # it finds the optimum (30, HiGHS's too)
        r = Run("mip_crunch_assert", form)
        if r.solved("mip_crunch_assert (%s)" % form):
            check(r.sol["code"] == 0 and close(r.objective(), 30),
                  "mip_crunch_assert: %s %r" % (r.sol, r.err))
        # values near 1e9: the search's first linear program calls it
        # infeasible; without the simplex library's presolve the search
        # finds the optimum (HiGHS's too; difftest.py --extra, seed
        # 11009551)
        r = Run("mip_root_presolve", form)
        if r.solved("mip_root_presolve (%s)" % form):
            check(r.sol["code"] == 0 and close(r.objective(), 2217810678),
                  "mip_root_presolve: %s %r" % (r.sol, r.err))


def test_outcomes():
    """Codes and messages of the outcomes, and which values they send."""
    cases = [
        ("feasible", 0, -1, "vexocbc 1.0: feasible solution", True),
        ("infeasible", 200, 0, "vexocbc 1.0: infeasible problem", False),
        ("unbounded", 300, 0, "vexocbc 1.0: unbounded problem", False),
        # the library crashed on this one with its preprocessing and the
        # interrupt's callback
        ("mip_crash", 200, 0, "vexocbc 1.0: infeasible problem", False),
        # the libraries call these infeasible: the start breaks a row while
        # a column may grow without limit
        ("lp_unbounded_start", 300, 0, "vexocbc 1.0: unbounded problem",
         False),
        # the dual simplex ends "optimal" at its own bounds on free columns
        ("lp_unbounded_free", 300, 0, "vexocbc 1.0: unbounded problem",
         False),
        ("mip_unbounded", 300, 0, "vexocbc 1.0: unbounded problem", False),
        # 2x + 2y = 1 over unbounded integers: no point, and the search
        # branched for ever
        ("mip_parity", 200, 0, "vexocbc 1.0: infeasible problem", False),
        # x + 2y = 1, x + 4z = 2 over free integers: the rows' difference
        # has an odd right-hand side, which no row alone shows; the search
        # did not end
        ("mip_lattice_parity", 200, -1, "vexocbc 1.0: infeasible problem",
         False),
        # the same rows beside a continuous column and a bounded integer one
        ("mip_lattice_mixed", 200, 0, "vexocbc 1.0: infeasible problem",
         False),
        # min x, 3x + 5y = 1 over free integers: x = 2 - 5k, y = -1 + 3k
        ("mip_lattice_unbounded", 300, 0, "vexocbc 1.0: unbounded problem",
         False),
        # the search ends "optimal" at a point of objective 2.9e16 (a
        # random problem of difftest.py, seed 11002088)
        ("mip_unbounded_point", 300, 0, "vexocbc 1.0: unbounded problem",
         False),
        # and this one, infeasible with an unbounded relaxation, unbounded
        ("mip_infeasible_open", 200, 0, "vexocbc 1.0: infeasible problem",
         False),
        # the library's preprocessing returns a point that breaks a row of
        # this infeasible one
        ("mip_broken_point", 200, 0, "vexocbc 1.0: infeasible problem",
         False),
        # the library aborts on an assertion while looking for any point
        # of this one (every cost zero) to confirm its verdict
        ("mip_free_assert", 300, 0, "vexocbc 1.0: unbounded problem", False),
        ("nonlinear", 500, 0, "vexocbc 1.0: cannot solve nonlinear problems"
         " (1 nonlinear objective)", False),
        # bounded, with an upper bound 1e35 that the libraries take as
        # infinite; unbounded although a lower bound is -1e35
        ("lp_huge_bound", 501, 0, "vexocbc 1.0: bounds beyond 1e19, "
         "infinite to the libraries, leave the problem undecided", False),
        ("lp_huge_unbounded", 300, 0, "vexocbc 1.0: unbounded problem",
         False),
        # unbounded (its one integer column free of the rows), with values
        # near 1e9: the search's first linear program calls it infeasible
        # and the simplex routes fail on its relaxation, but a point holds
        # (difftest.py --extra, seed 11004897)
        ("mip_root_infeasible", 501, 0, "vexocbc 1.0: the branch-and-cut "
         "library calls the problem infeasible, a point of it holds", False),
        # bounded (z <= 2e12), which the search calls unbounded
        ("mip_huge_values", 501, 0, "vexocbc 1.0: the branch-and-cut library "
         "calls the problem unbounded, its relaxation is not", False),
    ]
    for name, code, objno, message, values in cases:
        for form in "gb":
            r = Run(name, form)
            where = "%s (%s)" % (name, form)
            check(r.rc == 0, where + ": exit code %d" % r.rc)
            if not r.solved(where):
                continue
            check(r.sol["code"] == code, where + ": code %d" % r.sol["code"])
            check(r.sol["objno"] == objno, where + ": objno")
            check(r.sol["message"] == message, where + ": message %r" %
                  r.sol["message"])
            check(bool(r.sol["x"]) == values, where + ": values %s" %
                  r.sol["x"])
    # no variables: the objective is its constant
    r = Run(text="g3 1 1 0\n 0 0 1 0 0\n 0 0\n 0 0\n 0 0 0\n 0 0 0 1\n"
            " 0 0 0 0 0\n 0 0\n 0 0\n 0 0 0 0 0\nO0 1\nn5\n")
    check(r.solved("constant") and r.sol["code"] == 0 and r.sol["message"] ==
          "vexocbc 1.0: optimal solution; objective 5", "constant: %s" % r.sol)
    # the simplex library's clean-up after its presolve left x[1] at 1e-12
    r = Run("lp_basic_at_bound")
    check(r.solved("lp_basic_at_bound") and
          r.sol["x"] == [1.0, 0.0, 0.0] and r.sol["message"] ==
          "vexocbc 1.0: optimal solution; objective 3",
          "lp_basic_at_bound: %s" % r.sol)
    r = Run("feasible")
    if r.solved("feasible"):
        x = r.sol["x"]
        check(abs(x[0] + x[1] - 3) < 1e-9 and all(0 <= v <= 2 for v in x),
              "feasible: %s" % x)


def test_lattice():
    """Equations in free integer columns are decided by their structure:
    a point of the one row of mip_lattice_row (whose search took minutes),
    the optimum of mip_lattice_flat (its objective the same at every
    solution of its rows) as HiGHS has it."""
    for form in "gb":
        r = Run("mip_lattice_row", form)
        if r.solved("mip_lattice_row (%s)" % form):
            x = r.sol["x"]
            check(r.sol["code"] == 0 and r.sol["message"] ==
                  "vexocbc 1.0: feasible solution" and len(x) == 4 and
                  all(v == round(v) for v in x) and
                  -12 * x[0] + 10 * x[1] + 7 * x[2] + 12 * x[3] == -199,
                  "mip_lattice_row (%s): %s" % (form, r.sol))
        r = Run("mip_lattice_flat", form)
        obj, _, _ = nltool.oracle(nltool.read_nl(
            os.path.join(NL, "mip_lattice_flat.nl")))
        if not r.solved("mip_lattice_flat (%s)" % form):
            continue
        x = r.sol["x"]
        check(r.sol["code"] == 0 and close(r.objective(), obj) and
              x[0] + 2 * x[1] == 7 and x[1] + 3 * x[2] == 5,
              "mip_lattice_flat (%s): %s, HiGHS %s" % (form, r.sol, obj))


def test_search_bound():
    """A search that cannot end (2x + 2y + t = 1, t in [0.2, 0.8], free
    integers x and y: no point, a relaxation open along x - y) stops at the
    driver's own bound without a time limit asked for, with a time
    limit's outcome."""
    r = Run("mip_endless")
    check(r.rc == 0 and r.solved("mip_endless") and r.sol["code"] == 410 and
          r.sol["message"] ==
          "vexocbc 1.0: time limit, no feasible solution" and
          r.sol["x"] == [], "mip_endless: %s" % r.sol)


def test_golden():
    """The whole solution file, byte for byte (checked by hand)."""
    for name in ["lp_min1", "mip_max"]:
        want = open(os.path.join(HERE, "expected", name + ".sol")).read()
        for form in "gb":
            r = Run(name, form)
            check(r.sol_text == want, "%s (%s):\n%s" % (name, form,
                                                         r.sol_text))


def with_line1(name, line1):
    text = open(os.path.join(NL, name + ".nl")).read()
    return line1 + text[text.index("\t"):]


def test_var_bounds_tolerance():
    """With option word 2 = 3 the block counts two more words than it holds
    and ends with the tolerance; beyond 9 words it cannot be echoed."""
    r = Run(text=with_line1("mip_max", "g5 1 3 0 4 20190616 1e-06"))
    if r.solved("tolerance echo"):
        check(r.sol["words"] == [1, 3, 0, 4, 20190616] and
              r.sol["tol"] == 1e-06, "tolerance echo: %s" % r.sol)
        check("\nOptions\n7\n1\n3\n0\n4\n20190616\n2\n0\n2\n2\n1e-06\n4\n0\n"
              in r.sol_text, "tolerance block:\n" + r.sol_text)
    r = Run(text=with_line1("mip_max", "g8 1 3 0 4 20190616 0 0 0 1e-06"))
    check(r.rc == 1 and r.sol is None, "8 words: rc %d" % r.rc)
    check(r.err == "vexocbc: %s.nl: cannot echo 8 option words with a "
          "var_bounds tolerance (a solution file holds at most 7)\n" % r.stub,
          "8 words: %r" % r.err)


def test_options():
    """outlev shows the libraries' log and the counts; bad words are
    refused by name; good ones are taken."""
    for name in ["lp_max", "mip_max"]:
        quiet = Run(name)
        check(quiet.out == "" and quiet.err == "", "%s: output %r %r" %
              (name, quiet.out, quiet.err))
        loud = Run(name, options="outlev=1")
        check(loud.out != "", name + ": outlev=1 shows no log")
        check(loud.solved(name + " outlev=1") and
              re.search(r"\n\d+ (branch-and-bound nodes, \d+ )?simplex "
                        r"iterations$", loud.sol["message"]),
              name + ": counts: %r" % (loud.sol or {}).get("message"))
    for words, why in [
            ("foo=1", 'unknown option "foo"'),
            ("timelim=10 foo", 'unknown option "foo"'),
            ("timelim", 'option "timelim" needs a value (timelim=...)'),
            ("timelim=abc", 'bad value "abc" for option timelim'),
            ("mipgap=-1", 'bad value "-1" for option mipgap'),
            ("outlev=2", 'bad value "2" for option outlev'),
            ("maxnodes=1.5", 'bad value "1.5" for option maxnodes')]:
        r = Run("mip_max", options=words)
        if r.solved(words):
            check(r.sol["code"] == 500 and r.sol["message"] ==
                  "vexocbc 1.0: " + why, "%s: %s" % (words,
                                                     r.sol["message"]))
    r = Run("mip_max", options=" timelim=100\tmipgap=0 threads=1 "
            "maxnodes=1000 outlev=0 ")
    check(r.solved("good options") and r.sol["code"] == 0 and
          r.sol["x"] == [4.0, 0.0], "good options: %s" % r.sol)


def test_node_limit():
    """A node limit that the search cannot close at its root gives 4xx."""
    r = Run("market_split", options="maxnodes=1")
    if not r.solved("market_split maxnodes=1"):
        return
    check(r.sol["code"] in (401, 411), "code %d" % r.sol["code"])
    check(r.sol["message"].startswith("vexocbc 1.0: node limit, "),
          r.sol["message"])
    check(r.sol["y"] == [] and bool(r.sol["x"]) == (r.sol["code"] == 401),
          "values: %s" % r.sol)


def search_started(proc):
    """Waits (at most LIMIT seconds) until proc has a search child."""
    for _ in range(LIMIT * 100):
        if children(proc.pid) or proc.poll() is not None:
            return
        time.sleep(0.01)


def interrupt_in_search(proc):
    search_started(proc)
    proc.send_signal(signal.SIGINT)


# vexocbc under the debugger, stopped where its first fork (the search's)
# has returned in it; there it is sent an interrupt, then let go on.  The
# child, left to run, searches meanwhile.
FORK_STOP = ["set pagination off", "set confirm off",
             "set detach-on-fork on", "set follow-fork-mode parent",
             "handle SIGINT nostop noprint pass", "catch fork", "run",
             "python import os; os.kill(gdb.selected_inferior().pid, 2)",
             "continue"]


def test_interrupt():
    """An interrupt stops the search and still writes a solution file:
    sent while the search runs, and sent right after the search's fork,
    before the driver has recorded its child."""
    runs = [("search running", Run("market_split",
                                   interrupt=interrupt_in_search))]
    gdb = shutil.which("gdb")
    check(gdb, "no gdb (make deps installs it): the interrupt after the "
          "fork is not sent")
    if gdb:
        prefix = [gdb, "-batch", "-nx"]
        for c in FORK_STOP:
            prefix += ["-ex", c]
        runs.append(("after the fork",
                     Run("market_split", prefix=prefix + ["--args"])))
    for where, r in runs:
        check(r.rc == 0 and r.sol and r.sol["code"] in (402, 412),
              "%s: rc %d, %s %s" % (where, r.rc, r.sol, r.err))
        check(r.sol and r.sol["message"].startswith(
            "vexocbc 1.0: interrupted, "), "%s: %s" % (where, r.sol))


def test_killed():
    """The search in its child process ends with the driver when the
    driver is killed."""
    d = scratch()
    stub = os.path.join(d, "stub")
    shutil.copy(os.path.join(NL, "market_split.nl"), stub + ".nl")
    proc = start([VEXOCBC, stub, "-VEXO"], stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    search_started(proc)
    kids = children(proc.pid)
    check(kids, "no search child seen")
    proc.kill()
    proc.wait()
    def running(k):
        try:
            return open("/proc/%d/stat" % k).read().split(")")[-1].split()[0] \
                != "Z"
        except OSError:
            return False

    left = list(kids)
    for _ in range(100):
        left = [k for k in left if running(k)]
        if not left:
            break
        time.sleep(0.05)
    check(not left, "search children %s still running" % left)
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except OSError:
        pass


def test_errors():
    """A malformed problem file: its name and place on stderr, exit 1, no
    solution file."""
    text = open(os.path.join(NL, "lp_max.nl")).read()
    header = re.sub(r"\t#[^\n]*", "", text[:text.index("C0")])
    binary_dir = scratch()
    nltool.to_binary(os.path.join(NL, "lp_max.nl"),
                     os.path.join(binary_dir, "b.nl"))
    binary = open(os.path.join(binary_dir, "b.nl"), "rb").read()
    cases = [
        (text[:len(text) - 3], r"line 33: expected a number"),
        # the last double of the file cut
        (binary[:len(binary) - 3], r"byte %d: unexpected end of file" %
         (len(binary) - 8)),
        ("x" + text[1:], r"line 1: not an nl problem file"),
        (text.replace("C1\n", "Q1\n"), r"line 13: unknown segment letter"),
        (text.replace("J1 2\n0 1", "J1 2\n9 1"),
         r"line 29: variable 9 out of range \[0, 1\]"),
        # constants the libraries cannot take (they aborted on the bounds
        # an infinite one made): given, or folded from inf - inf
        (text.replace("C1\nn0", "C1\nn-inf"), r"line 15: constraint 1: "
         r"constant -inf"),
        (text.replace("O0 1\nn0", "O0 1\no1\nninf\nninf"),
         r"line 19: objective 0: constant -?nan"),
        # 200 bytes that claim 2^31 and 2^31 - 1 variables
        (header.replace(" 2 2 1 0 0", " 2147483648 2 1 0 0")[:200],
         r"line 2: count 2147483648 out of range"),
        ((header.replace(" 2 2 1 0 0", " 2147483647 2 1 0 0") +
          "b\n" + "3\n" * 200)[:200],
         r"line 11: header claims 2147483647 variables; the file holds "
         r"\d+ bytes more"),
    ]
    for content, message in cases:
        r = Run(text=content)
        where = "%r..." % content[:12]
        check(r.rc == 1, where + ": exit code %d" % r.rc)
        check(r.sol is None, where + ": a solution file")
        check(re.fullmatch(r"vexocbc: %s\.nl, %s.*\n" % (re.escape(r.stub),
                                                         message), r.err),
              where + ": stderr %r" % r.err)
    missing = os.path.join(scratch(), "none")
    proc = run([VEXOCBC, missing])
    check(proc.returncode == 1 and proc.stderr ==
          "vexocbc: can't open %s.nl: No such file or directory\n" % missing,
          "missing file: %r" % proc.stderr)


def test_sol_link():
    """A link planted at stub.sol is replaced, not followed; a solution
    file that cannot be put in place is a clear error that leaves nothing
    behind."""
    outside = os.path.join(scratch(), "victim")
    open(outside, "w").write("precious\n")
    folder = scratch()
    stub = os.path.join(folder, "stub")
    open(stub + ".nl", "w").write(open(os.path.join(NL, "lp_max.nl")).read())
    os.symlink(outside, stub + ".sol")
    p = run([VEXOCBC, stub, "-VEXO"])
    check(p.returncode == 0, "link: exit code %d %r" % (p.returncode,
                                                        p.stderr))
    check(open(outside).read() == "precious\n", "link: the target changed")
    own = os.path.isfile(stub + ".sol") and not os.path.islink(stub + ".sol")
    check(own and nltool.read_sol(stub + ".sol")["code"] == 0,
          "link: no solution file of its own")
    if own:
        check(os.stat(stub + ".sol").st_mode & 0o777 == 0o600,
              "link: mode %o" % os.stat(stub + ".sol").st_mode)
    # a folder in the way: the rename fails
    if os.path.lexists(stub + ".sol"):
        os.remove(stub + ".sol")
    os.mkdir(stub + ".sol")
    p = run([VEXOCBC, stub, "-VEXO"])
    check(p.returncode == 1 and p.stderr == "vexocbc: can't write %s.sol: "
          "Is a directory\n" % stub, "folder: %d %r" % (p.returncode,
                                                          p.stderr))
    check(sorted(os.listdir(folder)) == ["stub.nl", "stub.sol"],
          "folder: left %s" % os.listdir(folder))


def test_usage():
    usage = "usage: vexocbc stub [-VEXO]\n       vexocbc -v\n"
    for args in [[], ["a", "b"], ["-x"], ["a", "-VEXO", "c"], [""]]:
        p = run([VEXOCBC] + args)
        check(p.returncode == 1 and p.stderr == usage and p.stdout == "",
              "%s: %d %r" % (args, p.returncode, p.stderr))
    p = run([VEXOCBC, "-v"])
    check(p.returncode == 0 and re.fullmatch(
        r"vexocbc 1\.0\nCBC \d+\.\d+\.\d+\nCLP \d+\.\d+\.\d+\n", p.stdout),
        "-v: %r" % p.stdout)


if __name__ == "__main__":
    VEXOCBC = os.path.abspath(sys.argv[1])
    globals()["test_" + sys.argv[2]]()
    if failures:
        sys.exit(1)
    print("%s: ok" % sys.argv[2])
