#!/usr/bin/python3
"""Drives a program through WebKitWebDriver the way a user's end-to-end test does.

Usage: webdriver_session.py PROGRAM URL
Starts a WebDriver session on PROGRAM (which inherits this process's environment), navigates its
window to URL and prints {"title": ...} as JSON; prints {"error": ...} when no session starts.
"""
import json
import sys

from selenium import webdriver
from selenium.webdriver.webkitgtk.options import Options


def main():
    program, url = sys.argv[1], sys.argv[2]
    options = Options()
    options.binary_location = program
    options.set_capability("browserName", "Quillora")
    try:
        driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", options=options)
    except Exception as error:  # the session did not start
        print(json.dumps({"error": str(error).strip()}))
        return
    try:
        driver.get(url)
        print(json.dumps({"title": driver.title}))
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
