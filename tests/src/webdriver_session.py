#!/usr/bin/python3
"""Drives a program through WebKitWebDriver the way a user's end-to-end test does.

Usage: webdriver_session.py PROGRAM URL
Starts a WebDriver session on PROGRAM (which inherits this process's environment), navigates its
window to URL and prints {"title": ...} as JSON; prints {"error": ...} when no session starts.
"""
import json
import os
import signal
import sys

from selenium import webdriver
from selenium.webdriver.webkitgtk.options import Options


def main():
    program, url = sys.argv[1], sys.argv[2]
    options = Options()
    options.binary_location = program
    options.set_capability("browserName", "Quillora")
    try:
        # The driver's output goes nowhere, so neither it nor the program it starts holds this
        # script's output open after the script has ended.
        driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", options=options,
                                     service_log_path=os.devnull)
    except Exception as error:  # the session did not start
        print(json.dumps({"error": str(error).strip()}))
        return
    try:
        driver.get(url)
        print(json.dumps({"title": driver.title}))
    finally:
        driver.quit()


if __name__ == "__main__":
    try:
        main()
    finally:
        sys.stdout.flush()
        # A program whose session never started is left running by the driver: end what this
        # script started (its process group) with it.
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        os.killpg(os.getpgrp(), signal.SIGTERM)
