#!/usr/bin/env python3
"""Runs the real tamboro under Xvfb with a file-size limit (ulimit -f) of 64 bytes. A write
past the limit must be a failed write that the program handles, not a SIGXFSZ that kills
it: the desktop files written at start-up and the capture file stop short, and the program
plays on and ends normally on SIGTERM."""

import os
import resource
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402

LIMIT = 64


def main(build):
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    try:
        # The limit is inherited by the program only; this script itself is back to its own
        # limit before it writes anything.
        soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
        resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, hard))
        try:
            app = xsession.App(display, os.path.join(build, "tamboro"), folder)
        finally:
            resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))
        app.start_playing()
        time.sleep(1.0)
        assert app.process.poll() is None, "tamboro ended with status %d: %s" % (
            app.process.returncode, app.read_log())
        assert os.path.getsize(app.capture) <= LIMIT
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())
        print("ok: the program ran and ended normally under the limit")
    finally:
        if app is not None:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
