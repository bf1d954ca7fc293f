"""The published web page in a real browser.

The export routine (vellicor-bench watch, on the real platform) publishes a capture to the FTP
test server on loopback; a web server on loopback serves the folder that server receives, and
headless Chromium, driven by Selenium, shows the page. Checked: the page shows the picture;
after the capture is rewritten it shows the new one within 35 s without a reload (its pixels
read back through a canvas, and the "Updated" text); with its status made old it says "Not
updated since"; without scripts it shows both pictures; it is small, parses as HTML5 without
an error and asks for nothing outside its folder.

    page-in-browser.py BENCH FTP_SERVER_SCRIPT

Exits 77 where Chromium, its driver or Selenium is missing, so that ctest skips.
"""

import datetime
import functools
import http.server
import json
import os
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
FOLDER = "cam"  # the remote folder, and the page's folder on the web server


def skip(reason):
    print(f"page-in-browser: {reason}; skipped", file=sys.stderr)
    sys.exit(SKIP)


try:
    import html5lib
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError as missing:
    skip(f"{missing.name} is not installed")
for program in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
    if not os.access(program, os.X_OK):
        skip(f"{program} is not installed")


def wait_for(what, condition, seconds=120):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up after {seconds} s waiting for {what}")
        time.sleep(0.2)


def write_capture(path, width, height, rgb, mtime):
    """A 32-bit bottom-up bitmap of one colour, given a modification time of its own."""
    pixels = bytes((rgb[2], rgb[1], rgb[0], 0)) * (width * height)
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(pixels), 0, 0, 0, 0)
    temporary = path + ".new"
    with open(temporary, "wb") as f:
        f.write(header + info + pixels)
    os.utime(temporary, (mtime, mtime))
    os.rename(temporary, path)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def browser(scripts=True):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--window-size=800,600"):
        options.add_argument(argument)
    if not scripts:
        options.add_experimental_option(
            "prefs", {"profile.managed_default_content_settings.javascript": 2})
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


# The colour of the image's top-left pixel, read back through a canvas.
PIXEL = """
const img = document.getElementById(arguments[0]);
if (!img.complete || img.naturalWidth === 0) return null;
const c = document.createElement('canvas');
c.width = img.naturalWidth; c.height = img.naturalHeight;
const g = c.getContext('2d'); g.drawImage(img, 0, 0);
return Array.from(g.getImageData(0, 0, 1, 1).data.slice(0, 3));
"""


def main():
    with tempfile.TemporaryDirectory(prefix="vellicor-page-") as work:
        publish_and_view(sys.argv[1], sys.argv[2], work)


def publish_and_view(bench, ftp_script, work):
    root = os.path.join(work, "server")
    os.makedirs(os.path.join(root, FOLDER))
    out = os.path.join(work, "out")
    os.makedirs(out)
    capture = os.path.join(work, "screen.bmp")
    password = os.path.join(work, "password")
    with open(password, "w") as f:
        f.write("secret")
    # A runtime folder of its own: the routine's lock must not be shared with other runs.
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)

    ftp = subprocess.Popen(["/usr/bin/python3", ftp_script, "--root", root],
                           stdout=subprocess.PIPE, text=True)
    web = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=root))
    threading.Thread(target=web.serve_forever, daemon=True).start()
    page_url = f"http://127.0.0.1:{web.server_address[1]}/{FOLDER}/"
    watch = None
    drivers = []
    try:
        ftp_port = int(ftp.stdout.readline())
        watch = subprocess.Popen(
            [bench, "watch", "--capture", capture,
             "--image", os.path.join(out, "screen.gif"),
             "--animation", os.path.join(out, "animation.gif"),
             "--image-comment", "Our screen", "--remote", f"127.0.0.1:{ftp_port}/{FOLDER}",
             "--login", "writer", "--password-file", password, "--passive", "--temp",
             "--web-page", "--seconds", "600"],
            stdout=subprocess.PIPE, text=True, env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
        log = []
        threading.Thread(target=lambda: log.extend(watch.stdout), daemon=True).start()
        # The capture is missing at the start of the run: its first appearance is an update.
        wait_for("the routine to wait", lambda: any("Waiting for update" in l for l in log))
        write_capture(capture, 64, 48, (255, 0, 0), time.time() - 60)
        status_file = os.path.join(root, FOLDER, "status.json")

        def published_time():
            try:
                with open(status_file) as f:
                    return json.load(f)["time"]
            except (OSError, ValueError, KeyError):
                return None

        first = wait_for("the first publication", published_time)
        assert "(web page) created." in "".join(log), "".join(log)
        with open(os.path.join(root, FOLDER, "index.html"), "rb") as f:
            page = f.read()
        assert len(page) <= 4096, f"the page has {len(page)} bytes"
        html5lib.HTMLParser(strict=True).parse(page)

        viewer = browser()
        drivers.append(viewer)
        viewer.get(page_url)
        wait_for("the red picture", lambda: viewer.execute_script(PIXEL, "i") == [255, 0, 0])
        wait_for("the animation", lambda: viewer.execute_script(PIXEL, "a") == [255, 0, 0])
        wait_for("the Updated line",
                 lambda: viewer.find_element("id", "s").text.startswith("Updated "))

        write_capture(capture, 64, 48, (0, 0, 255), time.time())
        wait_for("the second publication", lambda: published_time() not in (None, first))
        wait_for("the blue picture without a reload",
                 lambda: viewer.execute_script(PIXEL, "i") == [0, 0, 255], seconds=35)
        text = viewer.find_element("id", "s").text
        assert text.startswith("Updated ") and "(just now)" in text, text

        watch.send_signal(signal.SIGTERM)
        watch.wait(timeout=60)
        watch = None
        with open(status_file) as f:
            status = json.load(f)
        old = datetime.datetime.now().astimezone() - datetime.timedelta(hours=1)
        status["time"] = old.isoformat(timespec="seconds")
        with open(status_file, "w") as f:
            json.dump(status, f)
        wait_for("the stale line",
                 lambda: viewer.find_element("id", "s").text.startswith("Not updated since "),
                 seconds=35)

        requested = [json.loads(entry["message"])["message"]
                     for entry in viewer.get_log("performance")]
        urls = [m["params"]["request"]["url"] for m in requested
                if m["method"] == "Network.requestWillBeSent"]
        outside = [u for u in urls if not u.startswith(page_url) and not u.startswith("data:")]
        assert urls and not outside, f"requests outside the page's folder: {outside}"

        plain = browser(scripts=False)
        drivers.append(plain)
        plain.get(page_url)
        for picture in ("i", "a"):
            wait_for(f"picture {picture} without scripts",
                     lambda: plain.execute_script(PIXEL, picture) is not None)
        print("page-in-browser: shown, refreshed, stale, no scripts, small, valid, local")
    finally:
        for driver in drivers:
            driver.quit()
        if watch:
            watch.kill()
            watch.wait()
        web.shutdown()
        web.server_close()
        ftp.terminate()
        ftp.wait()


if __name__ == "__main__":
    main()
