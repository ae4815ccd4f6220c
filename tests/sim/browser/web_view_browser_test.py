#!/usr/bin/env python3
"""kivara-sim's web view in a real browser (headless Chromium through
Selenium): the page loads and shows the devices; an alarm raised on the page
reaches a library session's listener; a CamControl from the library turns the
drawn camera; the request log shows the requests, passwords hidden.

    web_view_browser_test.py --sim KIVARA_SIM --peer BROWSER_PEER --artefacts DIR

Screenshots of each step go to DIR. Exits 0 when every check held, 1 when one
did not, 77 when Chromium, its driver or Selenium is missing. Every process it
starts is stopped when it ends, also on a failure or a signal."""

import argparse
import ctypes
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
# The whole run, well inside CTest's limit, so that a hang ends here with
# everything stopped.
DEADLINE_S = 100

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    webdriver = None


def stop_with_parent():
    """In the child: SIGTERM when this script dies, however it dies."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Child:
    """A program whose output lines are read on a thread."""

    def __init__(self, args):
        self.args = args
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, bufsize=1, preexec_fn=stop_with_parent)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))

    def wait_for(self, pattern, timeout=10.0):
        """The first line (of those not yet taken) that matches, or None."""
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return None
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return None
            self.seen.append(line)
            match = re.search(pattern, line)
            if match:
                return match

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Check:
    def __init__(self, artefacts):
        self.failures = []
        self.artefacts = artefacts

    def that(self, ok, what):
        print(("ok      " if ok else "FAILED  ") + what, flush=True)
        if not ok:
            self.failures.append(what)
        return ok


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    # A closed network: nothing of the browser's own may try to go out.
    for arg in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-quic", "--user-data-dir=" + profile,
                "--window-size=1400,1000"]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # the sandbox refuses to run as root
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def wait_until(driver, condition, timeout=10.0):
    try:
        return WebDriverWait(driver, timeout, poll_frequency=0.1).until(lambda d: condition(d))
    except Exception:  # a time-out, or the page not there yet
        return None


# A recorder that records channel 3, and a camera that must be moved.
SCENARIO = """{"devices": ["flint", "camera:CM-104"],
 "steps": [{"at": 0, "do": "rec 1 3 on"},
           {"at": 0, "expect": {"device": 2, "path": "/cgi-bin/directctrl", "query": {"pan": true}}},
           {"at": 3600, "do": "quit"}]}"""


def run(args, check):
    profile = tempfile.mkdtemp(prefix="kivara-web-")
    scenario = os.path.join(profile, "scenario.json")
    with open(scenario, "w") as f:
        f.write(SCENARIO)
    sim = Child([args.sim, "--scenario", scenario, "--no-input", "--web", "0"])
    children = [sim]
    driver = None
    try:
        if not check.that(sim.wait_for(r"^Running until") is not None, "kivara-sim starts"):
            return
        listing = "\n".join(sim.seen)
        ports = re.findall(r"HttpPort=(\d+)", listing)
        url = re.search(r"web view: (http://\S+)", listing).group(1)
        peer = Child([args.peer, "4", ports[0], ports[1]])
        children.append(peer)
        if not check.that(peer.wait_for(r"^ready$|failed") and peer.seen[-1] == "ready",
                          "the library logs in to both devices: " + " / ".join(peer.seen)):
            return

        driver = browser(profile)
        driver.get(url)
        shot = lambda name: driver.save_screenshot(os.path.join(check.artefacts, name))

        # The page loads and shows both devices, live.
        loaded = wait_until(driver, lambda d: d.find_element(By.ID, "link").text == "live" and
                            d.find_elements(By.CSS_SELECTOR, "#device-2 .dial"))
        check.that(bool(loaded), "the page loads and its stream is live")
        titles = [e.text for e in driver.find_elements(By.CSS_SELECTOR, ".device h2")]
        check.that(titles == ["1 flint FLT-1600", "2 camera KV-CM-104"], "both devices are shown: %s" % titles)
        check.that(driver.find_element(By.CSS_SELECTOR, "#device-1 .alarm-text").text == "no alarm",
                   "the recorder shows no alarm")
        steps = lambda: [e.get_attribute("class") for e in driver.find_elements(By.CSS_SELECTOR, "#scenario li")]
        shown = wait_until(driver, lambda d: steps() == ["step done", "step watching", "step pending"])
        check.that(bool(shown), "the scenario's steps are shown as they run: %s" % steps())
        check.that(driver.find_element(By.CSS_SELECTOR, "#dev1-ch3 .rec").text == "recording",
                   "the recorder's channel 3 is shown recording")
        shot("01-loaded.png")

        # An alarm raised on the page reaches the library's listener.
        driver.find_element(By.CSS_SELECTOR, '#device-1 .input[data-input="2"]').click()
        heard = peer.wait_for(r"^alarm 2 1 1$", timeout=10)
        check.that(heard is not None, "the alarm raised on input 2 reaches the session's listener: %s" % peer.seen)
        shown = wait_until(driver, lambda d: d.find_element(By.CSS_SELECTOR, "#device-1 .alarm-text").text ==
                           "alarm on input 2 (message 1)")
        check.that(bool(shown), "the page shows the alarm on input 2")
        check.that("on" in driver.find_element(By.CSS_SELECTOR, '#device-1 .input[data-input="2"]')
                   .get_attribute("class"), "input 2 is drawn raised")
        shot("02-alarm-raised.png")

        # A CamControl from the library turns the drawn camera.
        aim = driver.find_element(By.CSS_SELECTOR, "#dev2-ch1 .aim")
        before = float(aim.get_attribute("data-pan"))
        peer.send("pan 200")
        check.that(peer.wait_for(r"^done$|^failed") is not None and peer.seen[-1] == "done", "CamControl pans")
        turned = wait_until(driver, lambda d: float(aim.get_attribute("data-pan")) >= before + 20)
        check.that(bool(turned), "the drawn camera turns (pan %.1f -> %s)" % (before, aim.get_attribute("data-pan")))
        check.that("rotate(" in aim.get_attribute("style"), "the dial's wedge is rotated")
        check.that("moving" in driver.find_element(By.ID, "dev2-ch1").get_attribute("class"),
                   "the dial shows the camera moving")
        shot("03-camera-turning.png")
        peer.send("stop")
        peer.wait_for(r"^done$|^failed")
        still = wait_until(driver, lambda d: "moving" not in d.find_element(By.ID, "dev2-ch1").get_attribute("class"))
        check.that(bool(still), "the dial shows the camera still once stopped")
        held = wait_until(driver, lambda d: steps()[1] == "step held")
        check.that(bool(held), "the scenario's expectation of the control request is shown held: %s" % steps())

        # The request log shows the requests, with passwords hidden.
        rows = lambda: [r.text for r in driver.find_elements(By.CSS_SELECTOR, "#log tbody tr") if r.is_displayed()]
        logged = wait_until(driver, lambda d: any(re.search(r"2 GET /cgi-bin/directctrl\?pan=[1-9]", r) for r in rows()))
        check.that(bool(logged), "the log shows the camera's control request")
        logins = [r for r in rows() if "ulogin.cgi" in r]
        check.that(bool(logins) and all("PASS=***" in r for r in logins),
                   "the log shows the recorder's login with the password hidden: %s" % logins)
        driver.find_element(By.ID, "filter").send_keys("directctrl")
        filtered = wait_until(driver, lambda d: rows() and all("directctrl" in r for r in rows()))
        check.that(bool(filtered), "the filter keeps only the matching requests: %s" % rows()[:3])
        shot("04-request-log.png")
        driver.find_element(By.ID, "filter").clear()
        peer.send("quit")
        check.that(peer.proc.wait(timeout=10) == 0, "the library's sessions log out")
        sim.proc.send_signal(signal.SIGTERM)
        check.that(sim.proc.wait(timeout=10) == 0, "kivara-sim ends with 0: its expectation held")
    finally:
        if driver is not None:
            driver.quit()
        for child in reversed(children):
            child.stop()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    missing = [what for what, there in [("python3-selenium", webdriver is not None),
                                         ("chromium", os.access(CHROMIUM, os.X_OK)),
                                         ("chromium-driver", os.access(DRIVER, os.X_OK))] if not there]
    if missing:
        print("skipped: %s not installed (scripts/install-deps.sh installs them)" % ", ".join(missing))
        return SKIP
    os.makedirs(args.artefacts, exist_ok=True)
    check = Check(args.artefacts)

    def give_up(signo, _frame):
        raise TimeoutError("gave up after %d s" % DEADLINE_S if signo == signal.SIGALRM else "signal %d" % signo)

    for signo in (signal.SIGALRM, signal.SIGTERM, signal.SIGINT):
        signal.signal(signo, give_up)
    signal.alarm(DEADLINE_S)
    try:
        run(args, check)
    except Exception as error:  # a hang, a signal, or the browser failing: stopped all the same
        check.that(False, "the run ends normally (%s: %s)" % (type(error).__name__, error))
    finally:
        signal.alarm(0)
    print("screenshots in " + args.artefacts)
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
