"""The second schema of the framework's XML tests, whose classes the library
schema contains: Tag with Word (String). tools/velmark_gen.py --framework
writes its classes.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from table_rows import class_row, enumeration_serializers, packages, primitives, prop  # noqa: E402

SCHEMA_HOST = "http://xmltest.invalid"

ROOT_URI_PATH = "/qe0/other/O1"

CPP_NAMESPACE = "xmltest::other"

PACKAGES = packages("d54a49a0-90c0-3a5b-9565-9d00fe91179f", "other")

PRIMITIVES = primitives("String")

ENUMERATION_SERIALIZERS = enumeration_serializers("", "ID")

CLASSES = [
    class_row("Tag", "other", "baaa34ff-8929-3986-8fca-7369000ac1ce", did_create=True, properties=[
        prop("Word", "String", "a5ccd8d7-f8ed-3cf7-ae1a-f87426003a72"),
    ]),
]

DATATYPES = []

ENUMERATIONS = []
