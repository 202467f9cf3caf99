#!/usr/bin/python3
"""The status line in a real terminal: tmux runs gridpack on the 200,000-row
benchmark workbook and its screen is read with capture-pane.

Each run checks what a user would see: a share in percent while the sheet
is read, the status line within the pane's width, and at the end the lines a
run with both streams redirected prints, word for word, with nothing of the
status line left. Further runs check that a redirected stream gets none of
it: standard error to a file stays empty, standard output to a file is byte
for byte the redirected run's (but for which batches the writer reports as
buffered, which varies from run to run). An interrupted run leaves its
message and nothing else.

The test waits on what it sees, never on how long things take: it polls the
screen, and stops the program (SIGSTOP) while it looks at the status line,
so a fast machine cannot finish before the line has been seen; a run that
does end first is tried again with the program stopped and continued in
turns, which slows it down.

With --windows-exe, gridpack.exe runs under Wine in the pane instead (a
Wine prefix of its own under CACHE_DIR), and the status line must show and
leave the same screen as the Linux program's redirected lines; it is not
stopped or interrupted there.

Usage: terminal_status_test.py SOURCE_DIR GRIDPACK CACHE_DIR [--windows-exe GRIDPACK_EXE]
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
ROWS = 200000
POLL = 0.03
GIVE_UP = 240  # Seconds a single run may take on the slowest machine before the test fails.
STATUS = re.compile(r"^(Converting +\d+%  [\d,]+ rows  [\d:]+ elapsed  (?:[\d:]+|-:--) left|Opening workbook  [\d:]+ elapsed)")
PERCENT = re.compile(r"^Converting +(\d+)%")
EXIT = re.compile(r"^\[exit (\d+)\]$")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)
    return condition


def bench_workbook(source_dir, cache_dir):
    """The benchmark workbook, made once and kept in the build folder."""
    path = os.path.join(cache_dir, "bench-%d.xlsx" % ROWS)
    if not os.path.exists(path):
        os.makedirs(cache_dir, exist_ok=True)
        partial = path + ".%d.partial" % os.getpid()
        subprocess.run(["/usr/bin/python3", os.path.join(source_dir, "bench/workbook/make_xlsx_bench_workbook.py"),
                        partial, str(ROWS)], check=True)
        os.replace(partial, path)
    return path


class Tmux:
    """A tmux server of our own, on a socket in a temporary folder."""

    def __init__(self, folder, name):
        self.socket = os.path.join(folder, name + ".sock")

    def run(self, *args, check=True):
        done = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args], capture_output=True, text=True)
        if check and done.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (args[0], done.stderr))
        return done

    def start(self, command, width, env):
        env_args = []
        for name, value in env.items():
            env_args += ["-e", "%s=%s" % (name, value)]
        self.run("new-session", "-d", "-s", "t", "-x", str(width), "-y", "50", *env_args, command)

    def screen(self, joined):
        """The pane's lines, trailing spaces removed (wrapped lines joined)."""
        args = ["capture-pane", "-p", "-S", "-", "-t", "t"] + (["-J"] if joined else [])
        lines = [line.rstrip() for line in self.run(*args).stdout.split("\n")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def kill(self):
        self.run("kill-server", check=False)


def same_batches(lines):
    """The lines with every batch written alike: whether a batch waited for
    the one before it differs from run to run."""
    return [line.replace("wrote buffered batch", "wrote batch") for line in lines]


def status_lines(lines):
    return [line for line in lines if STATUS.match(line) or "elapsed" in line or re.search(r"\d%", line)]


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False


def read_pid(path):
    deadline = time.monotonic() + GIVE_UP
    while time.monotonic() < deadline:
        try:
            with open(path) as f:
                text = f.read().strip()
            if text:
                return int(text)
        except FileNotFoundError:
            pass
        time.sleep(POLL)
    raise RuntimeError("the pane never started gridpack")


def run_in_pane(folder, gridpack, book, name, width=100, env=None, redirect="", slow=False, interrupt=False,
                stop=True, narrow_to=None):
    """Runs gridpack in a fresh tmux pane. Returns (the screen when the
    status line was first seen, else None; the screen at the end, wrapped
    lines joined; the exit status). `interrupt` ends the program with SIGTERM
    once its status line is seen; without `stop` it is never stopped.
    `narrow_to` makes the window that many columns wide while the program is
    stopped once its status line has been seen, so that tmux rewraps the line
    onto several rows before the program draws again. `gridpack` is the
    command that runs the program, words separated by spaces."""
    tmux = Tmux(folder, name)
    out = os.path.join(folder, name + ".parquet")
    pid_file = os.path.join(folder, name + ".pid")
    # Started in the background so the test knows its process; the shell
    # waits for it and prints its status, then stays so the screen can be read.
    command = "%s --input %s --output %s %s & echo $! > %s; wait $!; echo \"[exit $?]\"; exec sleep 3600" % (
        gridpack, book, out, redirect, pid_file)
    full_env = {"TERM": "tmux-256color", "NO_COLOR": "", "CI": "", "CLICOLOR": "", "CLICOLOR_FORCE": "",
                "LANG": "C.UTF-8"}
    full_env.update(env or {})
    # Unset rather than empty where the test's own environment sets them.
    shell_command = "env " + " ".join("-u %s" % k for k, v in full_env.items() if v == "") + " " + " ".join(
        "%s=%s" % (k, v) for k, v in full_env.items() if v != "") + " sh -c '%s'" % command
    stopped_screen = None
    try:
        tmux.start(shell_command, width, {})
        pid = read_pid(pid_file)
        deadline = time.monotonic() + GIVE_UP
        turn = 0
        while time.monotonic() < deadline and alive(pid):
            if slow:
                # Stopped most of the time: the run takes several times longer.
                os.kill(pid, signal.SIGSTOP if turn % 2 == 0 else signal.SIGCONT)
                turn += 1
            screen = tmux.screen(joined=False)
            if stopped_screen is None and any(PERCENT.match(line) for line in screen):
                if interrupt or not stop:
                    # Not stopped first: resumed, its drawing thread would
                    # redraw at once, in a race with the interrupt's message.
                    stopped_screen = screen
                    if interrupt:
                        os.kill(pid, signal.SIGTERM)
                else:
                    # Stopped, the program cannot end or redraw while the
                    # screen is looked at.
                    os.kill(pid, signal.SIGSTOP)
                    stopped_screen = tmux.screen(joined=False)
                    if narrow_to is not None:
                        tmux.run("resize-window", "-t", "t", "-x", str(narrow_to))
                    os.kill(pid, signal.SIGCONT)
            time.sleep(POLL)
        if slow:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
        # The shell prints the status once the program has ended.
        while time.monotonic() < deadline:
            screen = tmux.screen(joined=True)
            if screen and EXIT.match(screen[-1]):
                return stopped_screen, screen[:-1], int(EXIT.match(screen[-1]).group(1))
            time.sleep(POLL)
        raise RuntimeError("gridpack did not end in %d seconds" % GIVE_UP)
    finally:
        tmux.kill()


def run_seen(folder, gridpack, book, name, **kwargs):
    """run_in_pane until the status line was seen while the program ran;
    after a first miss the program is slowed down."""
    for attempt in range(3):
        result = run_in_pane(folder, gridpack, book, "%s-%d" % (name, attempt), slow=attempt > 0, **kwargs)
        if result[0] is not None:
            return result
        print("%s: ended before its status line was seen; again, slowed down" % name, flush=True)
    return result


def check_status_while_running(name, stopped, width):
    if not check(stopped is not None, "%s: a percentage was shown while the sheet was read" % name):
        return
    shown = [line for line in stopped if PERCENT.match(line)]
    check(len(shown) == 1, "%s: one status line, not %r" % (name, shown))
    if shown:
        # Cut at the width, the text may end in the spaces between fields.
        check(STATUS.match(shown[0]) is not None or len(shown[0]) >= width - 3,
              "%s: the status line reads as designed: %r" % (name, shown[0]))
        check(len(shown[0]) <= width - 1, "%s: the status line stays off the last column: %r" % (name, shown[0]))
        # Unwrapped, the line after the status line is empty: nothing wrapped.
        index = stopped.index(shown[0])
        check(index == len(stopped) - 1, "%s: the status line is the last line on the screen: %r" % (name, stopped))


def windows_console(folder, gridpack, book, windows_exe, cache_dir, redirected, plain_out):
    """gridpack.exe under Wine in the pane: the status line shows while the
    sheet is read and leaves the Linux program's lines and nothing else."""
    wine_env = {"WINEPREFIX": os.path.join(os.path.abspath(cache_dir), "wine-terminal-prefix"),
                "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
    server_env = dict(os.environ, **wine_env)
    os.makedirs(wine_env["WINEPREFIX"], exist_ok=True)
    # The first start in a fresh prefix fills it (about 20 s); not captured,
    # as the services it starts outlive it. wineboot returns before the
    # prefix is finished: waiting for its server to end (its services end
    # with it) means the runs in the pane never meet a prefix still being
    # set up, nor a console that is not ready yet.
    subprocess.run([WINE, "wineboot", "--init"], env=server_env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600)
    subprocess.run([WINESERVER, "-w"], env=server_env, timeout=600)
    subprocess.run([WINESERVER, "-p"], env=server_env)
    # One start outside the pane, so that the first run the test looks at
    # is not also Wine's first program in this server.
    subprocess.run([WINE, windows_exe, "--version"], env=server_env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600)
    try:
        for name, width, env in (("windows", 100, {}), ("windows-plain", 40, {"NO_COLOR": "1"})):
            stopped, screen, status = run_in_pane(folder, "%s %s" % (WINE, windows_exe), book, name, width=width,
                                                  env=dict(wine_env, **env), stop=False)
            check(status == 0, "%s: exit status 0, not %d" % (name, status))
            check_status_while_running(name, stopped, width)
            text = redirected.stdout.decode().replace(plain_out, os.path.join(folder, name + ".parquet"))
            # Wine's console breaks long lines itself, with line ends tmux
            # cannot join again, and a space where it broke a line is a
            # trailing space tmux drops: the text is compared without line
            # breaks and without spaces.
            def unbroken(lines):
                return "".join(same_batches(lines)).replace(" ", "")
            check(unbroken(screen) == unbroken(text.rstrip("\n").split("\n")),
                  "%s: the screen at the end is the redirected run's lines:\n%s" % (name, "\n".join(screen)))
            check(not status_lines(screen), "%s: nothing of the status line is left" % name)
    finally:
        subprocess.run([WINESERVER, "-k"], env=server_env)


def main():
    source_dir, gridpack, cache_dir = sys.argv[1:4]
    windows_exe = sys.argv[5] if len(sys.argv) == 6 and sys.argv[4] == "--windows-exe" else None
    if shutil.which("tmux") is None:
        print("tmux is not installed (scripts/setup.sh installs it)")
        return 1
    book = bench_workbook(source_dir, cache_dir)
    folder = tempfile.mkdtemp(prefix="gridpack-terminal-")
    try:
        # The lines of a run with both streams redirected: what every run
        # on the terminal must leave on the screen.
        plain_out = os.path.join(folder, "redirected.parquet")
        redirected = subprocess.run([gridpack, "--input", book, "--output", plain_out], capture_output=True)
        check(redirected.returncode == 0, "redirected run succeeds: %r" % redirected.stderr)
        check(redirected.stderr == b"", "redirected run writes nothing to standard error: %r" % redirected.stderr)
        check(b"\r" not in redirected.stdout and b"\x1b" not in redirected.stdout,
              "redirected standard output holds no status line")

        if windows_exe:
            windows_console(folder, gridpack, book, os.path.abspath(windows_exe), cache_dir, redirected, plain_out)
            return finish()

        def expected_lines(name):
            # The run's own output path in place of the redirected run's.
            text = redirected.stdout.decode().replace(plain_out, os.path.join(folder, name + ".parquet"))
            return same_batches(text.rstrip("\n").split("\n"))

        # (name, pane width, environment): with escapes, and plain as TERM=dumb
        # and NO_COLOR ask for, in a pane narrower than the status line.
        for name, width, env in (("escapes", 100, {}), ("plain", 40, {"TERM": "dumb", "NO_COLOR": "1"})):
            stopped, screen, status = run_seen(folder, gridpack, book, name, width=width, env=env)
            check(status == 0, "%s: exit status 0, not %d" % (name, status))
            check_status_while_running(name, stopped, width)
            # The run name appears in its output path; the attempt number too.
            attempt_names = [line for line in screen if line.startswith("Successfully converted")]
            run_name = re.search(r"/(%s-\d)\.parquet" % name, attempt_names[0]).group(1) if attempt_names else name
            check(same_batches(screen) == expected_lines(run_name),
                  "%s: the screen at the end is the redirected run's lines:\n%s" % (name, "\n".join(screen)))
            check(not status_lines(screen), "%s: nothing of the status line is left" % name)

        # The window narrowed while the status line shows: tmux rewraps it
        # onto several rows, and no copy of it may stay behind.
        stopped, screen, status = run_seen(folder, gridpack, book, "narrowed", width=100, narrow_to=30)
        check(status == 0, "narrowed: exit status 0, not %d" % status)
        check_status_while_running("narrowed", stopped, 100)
        attempt_names = [line for line in screen if line.startswith("Successfully converted")]
        run_name = re.search(r"/(narrowed-\d)\.parquet", attempt_names[0]).group(1) if attempt_names else "narrowed"
        check(same_batches(screen) == expected_lines(run_name),
              "narrowed: the screen at the end is the redirected run's lines:\n%s" % "\n".join(screen))
        check(not status_lines(screen), "narrowed: nothing of the status line is left")

        # Standard error to a file: no status line anywhere, the file empty.
        err_file = os.path.join(folder, "stderr.txt")
        stopped, screen, status = run_in_pane(folder, gridpack, book, "stderr-file", redirect="2>" + err_file)
        check(status == 0, "stderr-file: exit status 0")
        check(stopped is None, "stderr-file: no status line shown with standard error redirected")
        with open(err_file, "rb") as f:
            check(f.read() == b"", "stderr-file: standard error gets nothing")
        check(same_batches(screen) == expected_lines("stderr-file"), "stderr-file: the lines are intact:\n" + "\n".join(screen))

        # Standard output to a file, standard error on the terminal: the
        # status line shows, and the file is the redirected run's bytes.
        out_file = os.path.join(folder, "stdout.txt")
        stopped, screen, status = run_seen(folder, gridpack, book, "stdout-file", redirect=">" + out_file)
        check(status == 0, "stdout-file: exit status 0")
        check_status_while_running("stdout-file", stopped, 100)
        check(screen == [], "stdout-file: the screen is empty at the end: %r" % screen)
        with open(out_file, "rb") as f:
            written = f.read()
        attempt = re.search(rb"/(stdout-file-\d)\.parquet", written)
        expected = redirected.stdout.replace(plain_out.encode(),
                                             os.path.join(folder, attempt.group(1).decode() + ".parquet").encode()
                                             if attempt else b"")
        same = [b.replace(b"wrote buffered batch", b"wrote batch") for b in (written, expected)]
        check(same[0] == same[1], "stdout-file: standard output is byte for byte the redirected run's")

        # Interrupted while the status line shows: its message, alone.
        stopped, screen, status = run_seen(folder, gridpack, book, "interrupt", interrupt=True)
        check(status == 143, "interrupt: exit status 143, not %d" % status)
        check(stopped is not None, "interrupt: the status line was shown before the interrupt")
        check(screen[-1:] == ["Error converting file: Interrupted"],
              "interrupt: the message is the last line: %r" % screen[-3:])
        check(not status_lines(screen), "interrupt: nothing of the status line is left: %r" % screen)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return finish()


def finish():
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
