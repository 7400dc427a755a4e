"""The library schema of the framework's XML tests, version V1 (the version the
evolution tests read and write): Library with Name (String) and Count
(Integer). tools/velmark_gen.py --framework writes its classes.
"""

SCHEMA_HOST = "http://xmltest.invalid"

ROOT_URI_PATH = "/qe0/library/V1"

CPP_NAMESPACE = "xmltest::library_v1"

PACKAGES = [
    {"name": "", "qualified_name": "", "parent": None, "uri_suffix": "",
     "identifier": "da2f9859-4762-3689-943d-c5e47dc484cd"},
    {"name": "lib", "qualified_name": "lib", "parent": "", "uri_suffix": "/lib",
     "identifier": None},
]

PRIMITIVES = [
    {"name": "String", "native": "std::u16string", "handle": False},
    {"name": "Integer", "native": "int", "handle": False},
]

ENUMERATION_SERIALIZERS = [
    {"format_key": "", "serializer": "qe::zero::meta::EnumPropertySerializerAsName"},
    {"format_key": "ID", "serializer": "qe::zero::meta::EnumPropertySerializerAsValue"},
]

CLASSES = [
    {"name": "Library",
     "package": "lib", "superclass": None, "abstract": False, "ozal_hidden": False,
     "identifier": "a4578df4-2671-37a7-abc7-e1641d3fef09",
     "did_create": True,
     "properties": [
         {"name": "Name", "type": "String", "type_kind": "primitive",
          "multiplicity": "single", "kind": "attribute", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "c4f9d3ac-1d50-36e9-9a44-60309ace730f",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "Count", "type": "Integer", "type_kind": "primitive",
          "multiplicity": "single", "kind": "attribute", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "be033366-230b-3b0a-9c90-1c4b9004881c",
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
