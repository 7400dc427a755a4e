#!/usr/bin/env python3
"""Writes a copy of the framework tests' schema table with one property row
added and nothing else changed: Item.Rating (Integer, default 3).

Usage: add_row.py TABLE.py OUT.py

The copy is written out as literal data, every column of every row, as the
generator reads the table."""

import os
import pprint
import sys
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools"))
from schema_table_check import load_framework_table  # noqa: E402

ROW = {"name": "Rating", "type": "Integer", "type_kind": "primitive",
       "multiplicity": "single", "kind": "attribute", "opposite": None, "qualified_by": None,
       "ordered": True, "unique": True,
       "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
       "default_kind": "text", "default": "3",
       "identifier": None,
       "about_to_set": None, "did_set": None,
       "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None}


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    table = load_framework_table(argv[1])
    root = uuid.UUID(table["PACKAGES"][0]["identifier"])
    package = table["PACKAGES"][-1]["qualified_name"]
    item = next(c for c in table["CLASSES"] if c["name"] == "Item")
    item["properties"].append(dict(ROW, identifier=str(uuid.uuid3(root, f"{package}.Item.Rating"))))
    text = '"""The framework tests\' schema table with the row Item.Rating added."""\n'
    for name, value in table.items():
        text += f"\n{name} = {pprint.pformat(value, width=110, sort_dicts=False)}\n"
    os.makedirs(os.path.dirname(os.path.abspath(argv[2])), exist_ok=True)
    tmp = argv[2] + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
