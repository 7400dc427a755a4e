"""The second schema of the framework's XML tests, whose classes the library
schema contains: Tag with Word (String). tools/velmark_gen.py --framework
writes its classes.
"""

SCHEMA_HOST = "http://xmltest.invalid"

ROOT_URI_PATH = "/qe0/other/O1"

CPP_NAMESPACE = "xmltest::other"

PACKAGES = [
    {"name": "", "qualified_name": "", "parent": None, "uri_suffix": "",
     "identifier": "d54a49a0-90c0-3a5b-9565-9d00fe91179f"},
    {"name": "other", "qualified_name": "other", "parent": "", "uri_suffix": "/other",
     "identifier": None},
]

PRIMITIVES = [
    {"name": "String", "native": "std::u16string", "handle": False},
]

ENUMERATION_SERIALIZERS = [
    {"format_key": "", "serializer": "qe::zero::meta::EnumPropertySerializerAsName"},
    {"format_key": "ID", "serializer": "qe::zero::meta::EnumPropertySerializerAsValue"},
]

CLASSES = [
    {"name": "Tag",
     "package": "other", "superclass": None, "abstract": False, "ozal_hidden": False,
     "identifier": "baaa34ff-8929-3986-8fca-7369000ac1ce",
     "did_create": True,
     "properties": [
         {"name": "Word", "type": "String", "type_kind": "primitive",
          "multiplicity": "single", "kind": "attribute", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "a5ccd8d7-f8ed-3cf7-ae1a-f87426003a72",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
     ],
     "operations": [],
     "hand_written_operations": [],
     "destroy_order": "stored_index",
     "ozal_methods": [],
     "ozal_optional": {}},
]

DATATYPES = [
]

ENUMERATIONS = [
]
