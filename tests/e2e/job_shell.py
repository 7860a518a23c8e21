"""A job-control shell in miniature, for the tests: run as the leader of a
terminal's session, it starts one program in a process group of its own,
gives it the terminal, and stays alive, so that the program's group is not
orphaned and a stop stops it, as under bash, tmux or ssh.

Usage: job_shell.py COMMANDS REPORTS PROGRAM [ARGUMENT...]

COMMANDS and REPORTS are descriptors of pipes to the test. The shell
reports "started PID" once the program holds the terminal, "stopped SIG"
when it stops (the terminal taken back first, as a shell takes it), then
reads one command: "fg" gives the terminal back and continues it, "bg"
continues it where it is. When the program ends the shell reports
"exited N" or "killed SIG", and exits with the status a shell gives it.
A hang-up (the terminal's window closed) is sent on to the program, as
an interactive bash sends it to its jobs, JOB_SHELL_HANG_UP_DELAY_MS
milliseconds late where the environment says so, as a busy shell may; one
that comes only once the program has ended is reported "late".
"""

import os
import signal
import sys
import time


def main():
    commands = os.fdopen(int(sys.argv[1]), "r")
    reports = int(sys.argv[2])
    argv = sys.argv[3:]
    for number in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP, signal.SIGINT, signal.SIGQUIT):
        signal.signal(number, signal.SIG_IGN)
    ready, go = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(go)
        os.setpgid(0, 0)
        for number in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP, signal.SIGINT, signal.SIGQUIT):
            signal.signal(number, signal.SIG_DFL)
        os.read(ready, 1)  # until the terminal is the group's
        os.execv(argv[0], argv)
    os.close(ready)
    os.setpgid(pid, pid)
    os.tcsetpgrp(0, pid)
    os.close(go)

    def report(line):
        os.write(reports, line.encode() + b"\n")

    delay = int(os.environ.get("JOB_SHELL_HANG_UP_DELAY_MS", "0")) / 1000

    def hang_up(*_):
        time.sleep(delay)
        try:
            os.killpg(pid, signal.SIGHUP)
        except ProcessLookupError:
            report("late")  # the program ended before the hang-up reached this shell

    signal.signal(signal.SIGHUP, hang_up)
    report(f"started {pid}")
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            os.tcsetpgrp(0, os.getpgrp())
            report(f"stopped {os.WSTOPSIG(status)}")
            command = commands.readline().strip()
            if command == "fg":
                os.tcsetpgrp(0, pid)
            os.killpg(pid, signal.SIGCONT)
            continue
        if os.WIFSIGNALED(status):
            report(f"killed {os.WTERMSIG(status)}")
            sys.exit(128 + os.WTERMSIG(status))
        report(f"exited {os.WEXITSTATUS(status)}")
        sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
