#!/usr/bin/env python3
"""Checks the names CTest has for the tests: each the same in every build and
saying which case it is. A parameterised case is registered under the name its
suite gives it, never under its value's bytes ("# GetParam() = 72-byte object
<2E-30 ...>", which hold pointers) nor under its bare index.

Usage: test_names_check.py CTEST BUILD_DIR
"""

import re
import subprocess
import sys
from collections import defaultdict


def main(ctest, build):
    listed = subprocess.run([ctest, "--test-dir", build, "-N"], capture_output=True, text=True, check=True).stdout
    names = re.findall(r"^\s*Test\s+#\d+: (.*)$", listed, re.M)
    if not names:
        print("no tests listed")
        return 1
    faults = [f"{name}: carries its value" for name in names if "GetParam" in name]
    cases = defaultdict(list)
    for name in names:
        test, _, case = name.rpartition("/")
        if "." in test and "<" not in name:
            cases[test].append(case)
            if not re.fullmatch(r"[A-Za-z0-9_]+", case):
                faults.append(f"{name}: not a plain case name")
    faults += [f"{test}: cases named by index only" for test, names in cases.items()
               if len(names) > 1 and names == [str(i) for i in range(len(names))]]
    for fault in faults:
        print(fault)
    print(f"{len(names)} names, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
