"""The library schema of the framework's XML tests, version V1 (the version the
evolution tests read and write): Library with Name (String) and Count
(Integer). tools/velmark_gen.py --framework writes its classes.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from table_rows import class_row, enumeration_serializers, packages, primitives, prop  # noqa: E402

SCHEMA_HOST = "http://xmltest.invalid"

ROOT_URI_PATH = "/qe0/library/V1"

CPP_NAMESPACE = "xmltest::library_v1"

PACKAGES = packages("da2f9859-4762-3689-943d-c5e47dc484cd", "lib")

PRIMITIVES = primitives("String", "Integer")

ENUMERATION_SERIALIZERS = enumeration_serializers("", "ID")

CLASSES = [
    class_row("Library", "lib", "a4578df4-2671-37a7-abc7-e1641d3fef09", did_create=True, properties=[
        prop("Name", "String", "c4f9d3ac-1d50-36e9-9a44-60309ace730f"),
        prop("Count", "Integer", "be033366-230b-3b0a-9c90-1c4b9004881c"),
    ]),
]

DATATYPES = []

ENUMERATIONS = []
