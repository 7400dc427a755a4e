"""The meta-model of the modelling framework's core tests (tests/host/qe0/core_*).

Their element classes are written from this table by tools/velmark_gen.py
--framework, as those of qe0_test_schema.py are; the columns are those
described in schema/velmark_data_schema.py. The hand-written halves are in
halves/: Root's Summary and its Labels' key, Item's Label rules, the Info
record.

    Root    1 Name (String)  2 Count (Integer)  3 Child (single containment
            of Item, no opposite)  4 Items (ordered containment of Item,
            opposite Item.owner)  5 Records (Records keyed by Key, opposite
            Record.owner)  6 Favorites (references to Item, opposite
            Item.fans)  7 Notes (a sequence of String values)  8 Labels
            (String values keyed by their first letter); derived read-only
            Summary
    Item    1 Label (String, with hooks)  2 owner (container: Root.Items)
            3 fans (references to Root, opposite Root.Favorites)  4 Buddy
            (single reference to Item, no opposite)
    Record  1 Key (StdString)  2 Text (String)  3 owner (container:
            Root.Records)
    enum Color: Red 0, Green 1;  datatype Info: Unit (StdString), Amount
    (Integer)
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from table_rows import (  # noqa: E402
    class_row, datatype_row, enumeration, enumeration_serializers, packages, primitives, prop)

SCHEMA_HOST = "http://schema.qe0test.invalid"

ROOT_URI_PATH = "/qe0/qe0test_core/1"

PACKAGES = packages("d24c12f6-715d-3de7-8a79-b5f0b53a6d15", "qe0test", "qe0test.core")

PRIMITIVES = primitives("String", "StdString", "Integer")

ENUMERATION_SERIALIZERS = enumeration_serializers("", "ID")

CLASSES = [
    class_row("Item", "core", "8f5255bc-6b6f-3c94-b1af-6c9784e3a227", properties=[
        prop("Label", "String", "8d9b67f2-965d-3175-a87b-9deb567faec9", about_to_set="aboutToSetLabel",
             did_set="didSetLabel"),
        prop("owner", "Root", "8d401d88-761f-3132-92e8-1d9236af9ce1", kind="reference",
             opposite="Root.Items"),
        prop("fans", "Root", "f01ca98d-53bf-35e3-bc6d-82498151e728", kind="reference", multiplicity="many",
             opposite="Root.Favorites"),
        prop("Buddy", "Item", "ba2d1d66-2b84-392e-8380-ba6f7068ad48", kind="reference"),
    ]),
    class_row("Record", "core", "62960e92-6c99-323b-b85f-4df245991321", properties=[
        prop("Key", "StdString", "b2b8154c-9481-3e72-953c-224ba00a11d2"),
        prop("Text", "String", "2e9663dc-f16e-3501-bf4a-5416b26b0590"),
        prop("owner", "Root", "9fc5f9e2-5210-3269-8aba-9c40e24b0705", kind="reference",
             opposite="Root.Records"),
    ]),
    class_row("Root", "core", "b116843c-013a-39d2-ad82-a66452217475", properties=[
        prop("Name", "String", "133081a0-3c1c-3eb5-9afd-81d542a6f6cc"),
        prop("Count", "Integer", "e9fed29f-3fc7-3be9-ae83-96f9ea1c9df1"),
        prop("Child", "Item", "aeac83d3-7bc3-38cd-9da6-fe1d489b66c6", kind="containment"),
        prop("Items", "Item", "5e6e5667-3192-32e1-94c6-4c21d3f183e2", kind="containment", multiplicity="many",
             opposite="Item.owner"),
        prop("Records", "Record", "d93b511d-e1cd-39cd-adca-c1a50496af02", kind="containment",
             multiplicity="keyed", opposite="Record.owner", qualified_by="Key"),
        prop("Favorites", "Item", "1e79b310-f459-34fa-9e06-316899573547", kind="reference",
             multiplicity="many", opposite="Item.fans"),
        prop("Notes", "String", "d6b97c35-000b-3cb8-90da-094c10467278", multiplicity="many"),
        prop("Labels", "String", "6b66d67d-b74b-3f7d-bd17-85dd73372223", multiplicity="keyed",
             qualified_by="labelKey"),
        prop("Summary", "String", "6d0bb700-c3f9-39e1-a612-d8d4a90b31e5", derived=True, read_only=True,
             derived_getter="getSummary"),
    ]),
]

DATATYPES = [
    datatype_row("Info", "core", "6c66405f-fb54-3a8e-ac7f-8fc968c3bf05",
                 serializer="qe0test::core::InfoDatatypeSerializer", properties=[
        prop("Unit", "StdString", "5621e83f-ce2b-3afb-9c59-4229152c86b1"),
        prop("Amount", "Integer", "c6cbfe7f-0b45-3e98-b08a-da6d5b933e79"),
    ]),
]

ENUMERATIONS = [
    enumeration("Color", "core", "6e38a8eb-38fd-308b-9128-8e65cfecba4b", [
        ("Red", 0, "ca3886b7-98e2-3316-8082-1fc5dfa3cb8f"),
        ("Green", 1, "36c27185-dd22-3eda-bbf7-5f2bfaeec864"),
    ]),
]
