#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End to end: `palimar-cli run` against the panel emulator and a local photo host.

Serves photos 1, 2 and 4 (3 is missing, so the third cycle skips it), runs three
cycles one second apart, and checks that the emulator saw erase, upload and show
three times, in that order, with three different frames, and that the counter was
stored for the next run. Then starts a run whose photo host never answers and checks
that SIGTERM ends it at once, cleanly, with the counter stored, also while a photo
host streams a body without end, and while it converts a 48-megapixel photo; that a run ends with exit code 1 after --max-ids
missing photos; that a photo that is a web page counts as missing; and that SIGTERM
ends `send` at once with no temporary file left behind.

usage: frame_run_test.py PALIMAR_CLI PALIMAR_PANEL MAKE_TEST_PHOTOS
"""
import functools
import glob
import hashlib
import http.server
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

DEADLINE_SECONDS = 90
# A stop must take effect within a second; the bound leaves room for a busy machine.
STOP_BOUND_SECONDS = 4
# The most memory any run (or send) may take; a frame run needs some 40 MiB.
PEAK_BOUND_MIB = 160
# A photo large enough that its conversion takes a good part of a second.
BIG_PHOTO_ID = 900


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve_photos(root):
    handler = functools.partial(QuietHandler, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def wait_for(condition, seconds=15):
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.05)


def stop_run(cli, panel_base, env, work, photo_id, photo_host, settle_seconds, *extra):
    """Starts `run` at photo_id against photo_host, sends SIGTERM settle_seconds after its
    download started and returns the exit code and the seconds the stop took."""
    run = subprocess.Popen(
        [cli, "run", "--photo-id", str(photo_id), "--host", panel_base,
         "--photo-base", "http://127.0.0.1:%d" % photo_host.getsockname()[1], *extra],
        cwd=work, env=env, stderr=subprocess.PIPE, text=True)
    try:
        for line in run.stderr:
            if "photo %d: downloading" % photo_id in line:
                break
        time.sleep(settle_seconds)
        signalled = time.monotonic()
        run.send_signal(signal.SIGTERM)
        code = run.wait(timeout=STOP_BOUND_SECONDS)
        return code, time.monotonic() - signalled
    finally:
        if run.poll() is None:
            run.kill()
        photo_host.close()


def check_stop_signal(cli, panel_base, env, work, settings):
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(4)
    code, stop_seconds = stop_run(cli, panel_base, env, work, 77, silent, 0)
    if code != 0:
        fail("SIGTERM ended the run with %d" % code)
    with open(settings, encoding="utf-8") as stored:
        if "imcnt=77" not in stored.read():
            fail("the counter was not stored as 77 after SIGTERM")
    print("SIGTERM during a stalled download ended the run in %.2f s" % stop_seconds)


def check_failed_steps(cli, panel_base, env, work, settings, photo_root, photo_base):
    def run(photo_id, *extra):
        return subprocess.run([cli, "run", "--photo-id", str(photo_id), "--host", panel_base,
                               "--photo-base", photo_base, *extra],
                              cwd=work, env=env, stderr=subprocess.PIPE, text=True, timeout=60)

    missing = run(100, "--max-ids", "3")
    if missing.returncode != 1 or "проверено номеров: 3 (последний 102)" not in missing.stderr:
        fail("three missing photos did not end the run: %d %s" % (missing.returncode, missing.stderr))

    os.makedirs(os.path.join(photo_root, "photos", "9"))
    with open(os.path.join(photo_root, "photos", "9", "pexels-photo-9.jpeg"), "w") as page:
        page.write("<html><body>not a photo</body></html>")
    os.makedirs(os.path.join(photo_root, "photos", "10"))
    shutil.copy(os.path.join(photo_root, "photos", "1", "pexels-photo-1.jpeg"),
                os.path.join(photo_root, "photos", "10", "pexels-photo-10.jpeg"))
    page_run = run(9, "--cycles", "1")
    if page_run.returncode != 0 or "photo 9: not downloaded (the reply is no picture" not in page_run.stderr:
        fail("a web page for a photo was not skipped: %d %s" % (page_run.returncode, page_run.stderr))
    with open(settings, encoding="utf-8") as stored:
        if "imcnt=11" not in stored.read():
            fail("the counter did not move past the web page and the photo after it")
    if glob.glob(os.path.join(work, "upl.jpg.*")):
        fail("temporary download files were left behind: %s" % glob.glob(os.path.join(work, "upl.jpg.*")))
    print("missing photos end the run with exit code 1; a web page counts as a missing photo")


def endless_photo_host():
    """A photo host that answers every request with a JPEG head and then bytes without end."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)

    def stream(connection):
        try:
            connection.recv(65536)
            connection.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n\xff\xd8\xff\xe0")
            chunk = b"x" * 65536
            while True:
                connection.sendall(chunk)
        except OSError:
            pass
        finally:
            connection.close()

    def accept():
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=stream, args=(connection,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener


def check_stop_during_stream(cli, panel_base, env, work):
    # A second in, the stream is in full flow; the cap is high enough for it to last.
    code, stop_seconds = stop_run(cli, panel_base, env, work, 300, endless_photo_host(), 1.0,
                                  "--max-download-mib", "4096")
    if code != 0:
        fail("SIGTERM during a download stream ended the run with %d" % code)
    # The body is written out as it comes, never piled up in memory.
    peak_mib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    # AddressSanitizer's shadow memory and quarantine make a sanitized run's peak meaningless.
    if peak_mib > PEAK_BOUND_MIB and not os.environ.get("PALIMAR_SANITIZED"):
        fail("a run took %.0f MiB during the download stream" % peak_mib)
    if glob.glob(os.path.join(work, "upl.jpg.*")):
        fail("the stopped download left %s" % glob.glob(os.path.join(work, "upl.jpg.*")))
    print("SIGTERM during an endless download stream ended the run in %.2f s (peak memory %.0f MiB)"
          % (stop_seconds, peak_mib))


def check_stop_during_conversion(cli, panel_base, env, work, make_photos, photo_root, photo_base):
    # Made last: drawing it takes more memory than the runs' bound allows a child.
    subprocess.run([make_photos, photo_root, "%d:8000x6000" % BIG_PHOTO_ID], check=True, timeout=120,
                   env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    run = subprocess.Popen(
        [cli, "run", "--photo-id", str(BIG_PHOTO_ID), "--host", panel_base, "--photo-base", photo_base],
        cwd=work, env=env, stderr=subprocess.PIPE, text=True)
    try:
        for line in run.stderr:
            if "photo %d: saved" % BIG_PHOTO_ID in line:
                break
        # The decoder is busy with the photo now; the signal must not wait for it.
        time.sleep(0.05)
        signalled = time.monotonic()
        run.send_signal(signal.SIGTERM)
        code = run.wait(timeout=STOP_BOUND_SECONDS)
        stop_seconds = time.monotonic() - signalled
    finally:
        if run.poll() is None:
            run.kill()
    if code != 0:
        fail("SIGTERM during a conversion ended the run with %d" % code)
    print("SIGTERM during the conversion of a 48-megapixel photo ended the run in %.2f s" % stop_seconds)


def check_download_cap(cli, panel_base, env, work):
    """A photo over --max-download-mib counts as missing; nothing of it stays on disk."""
    host = endless_photo_host()
    try:
        capped = subprocess.run(
            [cli, "run", "--photo-id", "400", "--max-ids", "2", "--max-download-mib", "1", "--host", panel_base,
             "--photo-base", "http://127.0.0.1:%d" % host.getsockname()[1]],
            cwd=work, env=env, stderr=subprocess.PIPE, text=True, timeout=60)
    finally:
        host.close()
    if capped.returncode != 1 or capped.stderr.count("larger than the 1 MiB allowed") != 2:
        fail("photos over the cap were not skipped: %d %s" % (capped.returncode, capped.stderr))
    if glob.glob(os.path.join(work, "upl.jpg.*")):
        fail("the capped downloads left %s" % glob.glob(os.path.join(work, "upl.jpg.*")))
    print("photos over --max-download-mib count as missing")


def check_stop_during_send(cli, env, work):
    """A controller that takes the upload and never answers; SIGTERM ends `send` at once."""
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(4)
    received = []

    def swallow():
        connection, _ = silent.accept()
        with connection:
            while True:
                data = connection.recv(65536)
                if not data:
                    return
                received.append(len(data))

    threading.Thread(target=swallow, daemon=True).start()
    temporary = os.path.join(work, "send-tmp")
    os.makedirs(temporary)
    frame = os.path.join(work, "frame.bin")
    with open(frame, "wb") as out:
        out.write(bytes(1920000))
    send = subprocess.Popen(
        [cli, "send", "--no-erase", "--host", "http://127.0.0.1:%d" % silent.getsockname()[1], frame],
        cwd=work, env=dict(env, TMPDIR=temporary), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        wait_for(lambda: sum(received) >= 1920000)
        if sum(received) < 1920000:
            fail("the upload did not reach the silent controller")
        signalled = time.monotonic()
        send.send_signal(signal.SIGTERM)
        code = send.wait(timeout=STOP_BOUND_SECONDS)
        stop_seconds = time.monotonic() - signalled
    finally:
        if send.poll() is None:
            send.kill()
        silent.close()
    if code != 1 or b"stopped" not in send.stderr.read():
        fail("SIGTERM did not stop send cleanly: exit code %d" % code)
    if os.listdir(temporary):
        fail("the stopped send left %s" % os.listdir(temporary))
    print("SIGTERM during an upload ended send in %.2f s, nothing left behind" % stop_seconds)


def main():
    cli, panel_binary, make_photos = (os.path.abspath(path) for path in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as work:
        photo_root = os.path.join(work, "host")
        subprocess.run([make_photos, photo_root, "1", "2", "4"], check=True, timeout=60,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        photos = serve_photos(photo_root)

        panel = subprocess.Popen([panel_binary, "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                                 text=True)
        try:
            first = panel.stdout.readline().strip()
            if not first.startswith("listening on "):
                fail("the emulator did not start: " + first)
            panel_base = first[len("listening on "):]

            # Each upload is followed by a look at the frame it left on the emulator.
            log, frames = [], []

            def follow():
                for line in panel.stdout:
                    line = line.strip()
                    log.append(line)
                    if line.startswith("POST /upload 200"):
                        with urllib.request.urlopen(panel_base + "/frame.png", timeout=10) as reply:
                            frames.append(hashlib.sha256(reply.read()).hexdigest())

            threading.Thread(target=follow, daemon=True).start()

            config = os.path.join(work, "config")
            env = dict(os.environ, XDG_CONFIG_HOME=config, HOME=work)
            env.pop("PALIMAR_PHOTO_BASE", None)
            started = time.monotonic()
            run = subprocess.run(
                [cli, "run", "--photo-id", "1", "--every", "1", "--cycles", "3", "--host", panel_base,
                 "--photo-base", "http://127.0.0.1:%d" % photos.server_address[1]],
                cwd=work, env=env, stderr=subprocess.PIPE, text=True, timeout=DEADLINE_SECONDS)
            elapsed = time.monotonic() - started
            sys.stderr.write(run.stderr)
            if run.returncode != 0:
                fail("palimar-cli run exited with %d" % run.returncode)

            def commands():
                return [line.split()[1] for line in log
                        if line.split()[1:2] and line.split()[1] in ("/erase", "/upload", "/view2")]

            # The emulator's last lines and the follower's last frame may trail the run.
            wait_for(lambda: len(commands()) >= 9 and len(frames) >= 3)
            if commands() != ["/erase", "/upload", "/view2"] * 3:
                fail("the emulator saw %s" % log)
            if any(not line.endswith(" 200") for line in log):
                fail("a request was refused: %s" % log)
            if len(frames) != 3 or len(set(frames)) != 3:
                fail("expected three different frames, got %s" % frames)
            if "photo 3: not downloaded" not in run.stderr:
                fail("the missing photo 3 was not skipped")
            # After converting photo n the counter moves to n + 1, whose address is logged.
            photo_base = "http://127.0.0.1:%d" % photos.server_address[1]
            for next_id in (2, 3, 5):
                if "next photo: %s/photos/%d/pexels-photo-%d.jpeg" % (photo_base, next_id, next_id) not in run.stderr:
                    fail("the address of photo %d was not logged as the next one" % next_id)

            settings = os.path.join(config, "Vorlund", "Settings.conf")
            with open(settings, encoding="utf-8") as stored:
                if "imcnt=5" not in stored.read():
                    fail("the counter was not stored as 5 in " + settings)
            print("three frames in %.1f s (cycles one second apart)" % elapsed)
            check_stop_signal(cli, panel_base, env, work, settings)
            check_failed_steps(cli, panel_base, env, work, settings, photo_root, photo_base)
            check_stop_during_stream(cli, panel_base, env, work)
            check_download_cap(cli, panel_base, env, work)
            check_stop_during_send(cli, env, work)
            check_stop_during_conversion(cli, panel_base, env, work, make_photos, photo_root, photo_base)
        finally:
            panel.terminate()
            panel.wait(timeout=10)
            photos.shutdown()


if __name__ == "__main__":
    main()
