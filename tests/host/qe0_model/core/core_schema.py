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

SCHEMA_HOST = "http://schema.qe0test.invalid"

ROOT_URI_PATH = "/qe0/qe0test_core/1"

PACKAGES = [
    {"name": "", "qualified_name": "", "parent": None, "uri_suffix": "",
     "identifier": "d24c12f6-715d-3de7-8a79-b5f0b53a6d15"},
    {"name": "qe0test", "qualified_name": "qe0test", "parent": "", "uri_suffix": "/qe0test",
     "identifier": None},
    {"name": "core", "qualified_name": "qe0test.core", "parent": "qe0test", "uri_suffix": "/qe0test.core",
     "identifier": None},
]

PRIMITIVES = [
    {"name": "String", "native": "std::u16string", "handle": False},
    {"name": "StdString", "native": "std::string", "handle": True},
    {"name": "Integer", "native": "int", "handle": False},
]

ENUMERATION_SERIALIZERS = [
    {"format_key": "", "serializer": "qe::zero::meta::EnumPropertySerializerAsName"},
    {"format_key": "ID", "serializer": "qe::zero::meta::EnumPropertySerializerAsValue"},
]

CLASSES = [
    {"name": "Item",
     "package": "core", "superclass": None, "abstract": False, "ozal_hidden": False,
     "identifier": "8f5255bc-6b6f-3c94-b1af-6c9784e3a227",
     "properties": [
         {"name": "Label", "type": "String", "type_kind": "primitive",
          "multiplicity": "single", "kind": "attribute", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "8d9b67f2-965d-3175-a87b-9deb567faec9",
          "about_to_set": "aboutToSetLabel", "did_set": "didSetLabel",
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "owner", "type": "Root", "type_kind": "class",
          "multiplicity": "single", "kind": "reference", "opposite": "Root.Items", "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "8d401d88-761f-3132-92e8-1d9236af9ce1",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "fans", "type": "Root", "type_kind": "class",
          "multiplicity": "many", "kind": "reference", "opposite": "Root.Favorites", "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "f01ca98d-53bf-35e3-bc6d-82498151e728",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "Buddy", "type": "Item", "type_kind": "class",
          "multiplicity": "single", "kind": "reference", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "ba2d1d66-2b84-392e-8380-ba6f7068ad48",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
     ],
     "operations": [],
     "hand_written_operations": [],
     "destroy_order": "stored_index",
     "ozal_methods": [],
     "ozal_optional": {}},
    {"name": "Record",
     "package": "core", "superclass": None, "abstract": False, "ozal_hidden": False,
     "identifier": "62960e92-6c99-323b-b85f-4df245991321",
     "properties": [
         {"name": "Key", "type": "StdString", "type_kind": "primitive",
          "multiplicity": "single", "kind": "attribute", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "b2b8154c-9481-3e72-953c-224ba00a11d2",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "Text", "type": "String", "type_kind": "primitive",
          "multiplicity": "single", "kind": "attribute", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "2e9663dc-f16e-3501-bf4a-5416b26b0590",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "owner", "type": "Root", "type_kind": "class",
          "multiplicity": "single", "kind": "reference", "opposite": "Root.Records", "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "9fc5f9e2-5210-3269-8aba-9c40e24b0705",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
     ],
     "operations": [],
     "hand_written_operations": [],
     "destroy_order": "stored_index",
     "ozal_methods": [],
     "ozal_optional": {}},
    {"name": "Root",
     "package": "core", "superclass": None, "abstract": False, "ozal_hidden": False,
     "identifier": "b116843c-013a-39d2-ad82-a66452217475",
     "properties": [
         {"name": "Name", "type": "String", "type_kind": "primitive",
          "multiplicity": "single", "kind": "attribute", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "133081a0-3c1c-3eb5-9afd-81d542a6f6cc",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "Count", "type": "Integer", "type_kind": "primitive",
          "multiplicity": "single", "kind": "attribute", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "e9fed29f-3fc7-3be9-ae83-96f9ea1c9df1",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "Child", "type": "Item", "type_kind": "class",
          "multiplicity": "single", "kind": "containment", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "aeac83d3-7bc3-38cd-9da6-fe1d489b66c6",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "Items", "type": "Item", "type_kind": "class",
          "multiplicity": "many", "kind": "containment", "opposite": "Item.owner", "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "5e6e5667-3192-32e1-94c6-4c21d3f183e2",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "Records", "type": "Record", "type_kind": "class",
          "multiplicity": "keyed", "kind": "containment", "opposite": "Record.owner", "qualified_by": "Key",
          "ordered": False, "unique": False,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "d93b511d-e1cd-39cd-adca-c1a50496af02",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "Favorites", "type": "Item", "type_kind": "class",
          "multiplicity": "many", "kind": "reference", "opposite": "Item.fans", "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "1e79b310-f459-34fa-9e06-316899573547",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "Notes", "type": "String", "type_kind": "primitive",
          "multiplicity": "many", "kind": "attribute", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": False,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "d6b97c35-000b-3cb8-90da-094c10467278",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "Labels", "type": "String", "type_kind": "primitive",
          "multiplicity": "keyed", "kind": "attribute", "opposite": None, "qualified_by": "labelKey",
          "ordered": False, "unique": False,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "6b66d67d-b74b-3f7d-bd17-85dd73372223",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "Summary", "type": "String", "type_kind": "primitive",
          "multiplicity": "single", "kind": "attribute", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": True, "read_only": True, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "6d0bb700-c3f9-39e1-a612-d8d4a90b31e5",
          "about_to_set": None, "did_set": None,
          "derived_getter": "getSummary", "derived_setter": None, "derived_has": None, "query_accessor": None},
     ],
     "operations": [],
     "hand_written_operations": [],
     "destroy_order": "stored_index",
     "ozal_methods": [],
     "ozal_optional": {}},
]

DATATYPES = [
    {"name": "Info",
     "package": "core", "ozal_hidden": False, "identifier": "6c66405f-fb54-3a8e-ac7f-8fc968c3bf05",
     "properties": [
         {"name": "Unit", "type": "StdString", "type_kind": "primitive",
          "multiplicity": "single", "kind": "attribute", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "5621e83f-ce2b-3afb-9c59-4229152c86b1",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
         {"name": "Amount", "type": "Integer", "type_kind": "primitive",
          "multiplicity": "single", "kind": "attribute", "opposite": None, "qualified_by": None,
          "ordered": True, "unique": True,
          "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
          "default_kind": "none", "default": "",
          "identifier": "c6cbfe7f-0b45-3e98-b08a-da6d5b933e79",
          "about_to_set": None, "did_set": None,
          "derived_getter": None, "derived_setter": None, "derived_has": None, "query_accessor": None},
     ],
     "serializer": "qe0test::core::InfoDatatypeSerializer"},
]

ENUMERATIONS = [
    {"name": "Color", "package": "core", "identifier": "6e38a8eb-38fd-308b-9128-8e65cfecba4b",
     "literals": [
         {"name": "Red", "value": 0, "identifier": "ca3886b7-98e2-3316-8082-1fc5dfa3cb8f"},
         {"name": "Green", "value": 1, "identifier": "36c27185-dd22-3eda-bbf7-5f2bfaeec864"},
     ]},
]
