#!/usr/bin/env python3
"""Exits 0 when an X server accepts connections at the display named by the
first argument (DISPLAY's form: [host]:number[.screen]), 1 when none does.

run.sh asks before it starts the program, whose window system layer would
otherwise end with its own English crash text. Only the connection is tried:
whether the server then lets this user in is the program's business.
"""
import re
import socket
import sys


def answers(display: str) -> bool:
    # An optional "protocol/" before the host is left to the host's form.
    match = re.fullmatch(r"(?:[^/:]*/)?(?P<host>[^:]*):(?P<number>\d+)(?:\.\d+)?", display)
    if match is None:
        return False
    host = match.group("host")
    number = int(match.group("number"))
    if host in ("", "unix"):
        # The abstract name first, as the X libraries try it on Linux.
        path = f"/tmp/.X11-unix/X{number}"
        for address in ("\0" + path, path):
            try:
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as unix:
                    unix.settimeout(3)
                    unix.connect(address)
                    return True
            except OSError:
                pass
        if host == "unix":
            return False
        host = "localhost"
    try:
        with socket.create_connection((host, 6000 + number), timeout=3):
            return True
    except OSError:
        return False


if __name__ == "__main__":
    sys.exit(0 if len(sys.argv) == 2 and answers(sys.argv[1]) else 1)
