"""A program run under a time limit in a process group of its own, which
is killed whole when the run ends or overruns: the children a session
starts (a solver and its search) go with it."""
import os
import signal
import subprocess


def run_group(args, limit, **kw):
    """As subprocess.run(args, capture_output=True, text=True,
    timeout=limit, **kw), and what is left of the run's process group is
    killed at its end; at the limit the whole group is killed before
    TimeoutExpired is raised."""
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True, start_new_session=True, **kw)
    try:
        out, err = p.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        raise
    try:
        os.killpg(p.pid, signal.SIGKILL)
    except OSError:
        pass
    return subprocess.CompletedProcess(args, p.returncode, out, err)
