"""Prints, for each test file given, a line `class|file` for every test class
it defines that holds tests, found as unittest finds them: the build
registers one test a class from these lines, so that no class is left out.

Usage: python3 -B list_classes.py test_a.py [test_b.py ...]
"""

import importlib.util
import sys
import unittest
from pathlib import Path


def classes(path):
    sys.path.insert(0, str(path.parent))
    found = importlib.util.spec_from_file_location(path.stem, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    names = []
    for suite in unittest.defaultTestLoader.loadTestsFromModule(module):
        for test in suite:
            kind = type(test)
            if kind.__module__ == module.__name__ and kind.__name__ not in names:
                names.append(kind.__name__)
    return names


def main():
    for name in sys.argv[1:]:
        path = Path(name).resolve()
        test_classes = classes(path)
        if not test_classes:
            sys.exit(f"{path}: no test class")
        for test_class in test_classes:
            print(f"{test_class}|{path}")


if __name__ == "__main__":
    main()
