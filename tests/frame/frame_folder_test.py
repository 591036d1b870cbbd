#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End to end: `palimar-cli run --folder` over five pictures against two panel emulators.

The folder, its shuffled order and both panels come from a configuration file; the
command line shortens its interval to one second. Six cycles: all five pictures are
shown once before any repeats, and each panel gets the frame of every picture. The
second emulator is stopped after its second frame and started again on the same port
two frames later: the run goes on, the first panel keeps getting every frame, the
second is retried with back-off and gets frames again once it is back, and
`palimar-cli status` tells both panels' last frame and the second one's last error.
Then a folder of one picture: its second cycle sends nothing, the panel shows it already.

usage: frame_folder_test.py PALIMAR_CLI PALIMAR_PANEL MAKE_TEST_PHOTOS
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

CYCLES = 6
PICTURES = 5
DEADLINE_SECONDS = 60


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(condition, seconds=20):
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.02)
    return condition()


class Emulator:
    """A palimar-panel process and the frames it took, looked at after each upload."""

    def __init__(self, binary, listen, frames):
        self.process = subprocess.Popen([binary, "--listen", listen], stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline().strip()
        if not first.startswith("listening on "):
            fail("the emulator did not start: " + first)
        self.base = first[len("listening on "):]
        self.frames = frames
        threading.Thread(target=self.follow, daemon=True).start()

    def follow(self):
        for line in self.process.stdout:
            if line.startswith("POST /upload 200"):
                try:
                    with urllib.request.urlopen(self.base + "/frame.png", timeout=10) as reply:
                        self.frames.append(hashlib.sha256(reply.read()).hexdigest())
                except OSError:
                    pass  # stopped right after the upload

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


def check_identical_frame(cli, env, work, config, hall, hall_frames):
    """A folder of one picture: the second cycle's frame is the one the panel shows, so
    it is not sent again. --host replaces the configuration file's panels."""
    single = os.path.join(work, "single")
    os.makedirs(single)
    shutil.copy(os.path.join(work, "pictures", "picture-1.jpg"), single)
    before = len(hall_frames)
    run = subprocess.run([cli, "run", "--config", config, "--folder", single, "--host", hall.base,
                          "--every", "1s", "--cycles", "2"],
                         cwd=work, env=env, stderr=subprocess.PIPE, text=True, timeout=DEADLINE_SECONDS)
    if run.returncode != 0 or run.stderr.count("picture picture-1.jpg: converting") != 2:
        fail("the run over one picture failed: %s" % run.stderr)
    name = hall.base[len("http://"):]
    if "panel '%s' already shows picture-1.jpg, not sent again" % name not in run.stderr or "study" in run.stderr:
        fail("the same frame was sent again, or --host did not replace the file's panels: %s" % run.stderr)
    wait_for(lambda: len(hall_frames) > before, 5)
    time.sleep(0.5)  # a second upload, were there one, would have come by now
    if len(hall_frames) != before + 1:
        fail("the panel got %d uploads for two cycles of one picture" % (len(hall_frames) - before))


def main():
    cli, panel_binary, make_photos = (os.path.abspath(path) for path in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as work:
        made = os.path.join(work, "made")
        subprocess.run([make_photos, made] + [str(n) for n in range(1, PICTURES + 1)], check=True, timeout=60,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        pictures = os.path.join(work, "pictures")
        os.makedirs(os.path.join(pictures, "trip"))
        for n in range(1, PICTURES + 1):
            # One below a subfolder: the folder is read recursively.
            target = os.path.join(pictures, "trip" if n == 5 else "", "picture-%d.jpg" % n)
            shutil.copy(os.path.join(made, "photos", str(n), "pexels-photo-%d.jpeg" % n), target)
        with open(os.path.join(pictures, "notes.txt"), "w") as notes:
            notes.write("not a picture")

        hall_frames, study_frames = [], []
        hall = Emulator(panel_binary, "127.0.0.1:0", hall_frames)
        study = Emulator(panel_binary, "127.0.0.1:0", study_frames)
        emulators = [hall, study]
        try:
            config = os.path.join(work, "frame.conf")
            with open(config, "w") as out:
                out.write("[source]\nkind = folder\nfolder = pictures\norder = shuffle\n\n"
                          "[schedule]\nevery = 1h\n\n"
                          "[panel hall]\nhost = %s\n\n[panel study]\nhost = %s\n" % (hall.base, study.base))
            env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), HOME=work)
            started = time.monotonic()
            run = subprocess.Popen([cli, "run", "--config", config, "--every", "1s", "--cycles", str(CYCLES)],
                                   cwd=work, env=env, stderr=subprocess.PIPE, text=True)
            log = []
            reader = threading.Thread(target=lambda: log.extend(run.stderr), daemon=True)
            reader.start()
            try:
                if not wait_for(lambda: len(study_frames) >= 2):
                    fail("the study panel did not get two frames: %s" % "".join(log))
                study.stop()
                if not wait_for(lambda: len(hall_frames) >= 4):
                    fail("the hall panel stopped getting frames while the study was away: %s" % "".join(log))
                study = Emulator(panel_binary, study.base.replace("http://", ""), study_frames)
                emulators.append(study)
                code = run.wait(timeout=DEADLINE_SECONDS)
            finally:
                if run.poll() is None:
                    run.kill()
            elapsed = time.monotonic() - started
            reader.join(timeout=10)
            text = "".join(log)
            if code != 0:
                fail("palimar-cli run exited with %d:\n%s" % (code, text))

            shown = re.findall(r"picture (\S+): converting", text)
            if len(shown) != CYCLES:
                fail("expected %d pictures, converted %s" % (CYCLES, shown))
            if sorted(shown[:PICTURES]) != sorted(["picture-%d.jpg" % n for n in range(1, 5)] + ["trip/picture-5.jpg"]):
                fail("a picture came twice before all were shown: %s" % shown)
            # A picture the same as the one before (across a round's end) is not sent again.
            sends = [name for i, name in enumerate(shown) if i == 0 or shown[i - 1] != name]
            wait_for(lambda: len(hall_frames) >= len(sends))
            if len(hall_frames) != len(sends):
                fail("the hall panel got %d frames for %s" % (len(hall_frames), sends))
            frame_of = {}
            for name, digest in zip(sends, hall_frames):
                if frame_of.setdefault(name, digest) != digest:
                    fail("%s made two different frames" % name)
            if len(set(frame_of.values())) != PICTURES:
                fail("five pictures did not make five frames")
            if "panel 'study' (%s) did not answer" % study.base not in text:
                fail("the stopped study panel was not reported with its retry")
            after_restart = study_frames[2:]
            if not after_restart or not set(after_restart) <= set(hall_frames):
                fail("the study panel got no frame of the run after it came back: %s" % study_frames)

            status = subprocess.run([cli, "status"], env=env, stdout=subprocess.PIPE, text=True, timeout=30)
            # In the order the panels first came to an end of a send.
            lines = {line.split(" ", 1)[0]: line for line in status.stdout.splitlines()}
            if status.returncode != 0 or sorted(lines) != ["hall", "study"] \
                    or not lines["hall"].startswith("hall (%s): " % hall.base) or " sent " not in lines["hall"] \
                    or "last error" in lines["hall"] \
                    or " sent " not in lines["study"] or "last error" not in lines["study"]:
                fail("status does not tell the panels' last frames and the study's error:\n" + status.stdout)
            check_identical_frame(cli, env, work, config, hall, hall_frames)
            print("%d cycles over %d pictures and two panels in %.1f s (every 1 s); hall got %d frames, "
                  "study %d, one of them stopped and back" % (CYCLES, PICTURES, elapsed, len(hall_frames),
                                                              len(study_frames)))
        finally:
            for emulator in emulators:
                emulator.stop()


if __name__ == "__main__":
    main()
