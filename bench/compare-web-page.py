"""What the web page costs an update: `vellicor-bench watch` publishes UPDATES captures of
1920 x 1080 to the FTP test server on loopback (passive, temporary name), once without and once
with --web-page, in turns, three rounds; prints the median time from the update line to the
waiting line for each, and the ratio page / none.

    /usr/bin/python3 bench/compare-web-page.py BENCH UPDATES
"""

import os
import random
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FTP_SERVER = os.path.join(HERE, "..", "tests", "support", "ftp-test-server.py")
WIDTH, HEIGHT = 1920, 1080


def write_capture(path, seed, mtime):
    """A 32-bit bitmap of one random row repeated, under a modification time of its own."""
    row = random.Random(seed).randbytes(WIDTH * 4)
    pixels = row * HEIGHT
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 32, 0, len(pixels), 0, 0, 0, 0)
    with open(path + ".new", "wb") as f:
        f.write(header + info + pixels)
    os.utime(path + ".new", (mtime, mtime))
    os.rename(path + ".new", path)


def wait_for(condition, seconds=120):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            sys.exit("compare-web-page: the routine did not go on")
        time.sleep(0.02)


def update_times(bench, updates, page):
    with tempfile.TemporaryDirectory(prefix="vellicor-compare-") as work:
        root = os.path.join(work, "root")
        os.makedirs(os.path.join(root, "cam"))
        password = os.path.join(work, "password")
        with open(password, "w") as f:
            f.write("secret")
        ftp = subprocess.Popen(["/usr/bin/python3", FTP_SERVER, "--root", root],
                               stdout=subprocess.PIPE, text=True)
        port = int(ftp.stdout.readline())
        capture = os.path.join(work, "capture.bmp")
        command = [bench, "watch", "--capture", capture,
                   "--image", os.path.join(work, "screen.gif"),
                   "--animation", os.path.join(work, "animation.gif"),
                   "--remote", f"127.0.0.1:{port}/cam", "--login", "writer",
                   "--password-file", password, "--passive", "--temp", "--seconds", "3600"]
        if page:
            command.append("--web-page")
        watch = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        log = []
        threading.Thread(target=lambda: log.extend(watch.stdout), daemon=True).start()

        def waiting_lines():
            return sum("Waiting for update" in line for line in log)

        try:
            wait_for(lambda: waiting_lines() >= 1)
            first = time.time() - 10 * updates
            for i in range(updates):
                seen = waiting_lines()
                write_capture(capture, i, first + i)
                wait_for(lambda: waiting_lines() > seen)
        finally:
            watch.kill()
            watch.wait()
            ftp.terminate()
            ftp.wait()
        times, start = [], None
        for line in log:
            seconds = float(line.split()[0])
            if "----- Update" in line:
                start = seconds
            elif "Waiting for update" in line and start is not None:
                times.append(seconds - start)
                start = None
        return times


def main():
    bench, updates = sys.argv[1], int(sys.argv[2])
    runs = {False: [], True: []}
    for _ in range(3):
        for page in (False, True):
            runs[page] += update_times(bench, updates, page)
    none, page = statistics.median(runs[False]), statistics.median(runs[True])
    print(f"without page {none * 1000:.1f} ms, with page {page * 1000:.1f} ms "
          f"(median of {len(runs[True])} updates), ratio {page / none:.2f}")


if __name__ == "__main__":
    main()
