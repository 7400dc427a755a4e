"""The library schema of the framework's XML tests, version V2: every kind of
property the XML form knows. tools/velmark_gen.py --framework writes its
classes; the hand-written halves are in halves/ (the derived Summary, the
setter and creation hooks the tests observe through xml_hooks.hpp).

    Entry (abstract)  Name (String, default empty), Note (StdString)
    Library : Entry   Active, Count, Capacity, Small, Big, Ident, Shade (Color,
                      default Green), Mode (Rule, default Implicit), Extent
                      (Size), Tags (String*), Shades (Color*), Sizes (Size keyed
                      by Unit), Scratch (transient), Shelves (Shelf*, opposite
                      Shelf.owner), Main (Book), Labels (Label keyed by Key,
                      opposite Label.owner), Favorite (Book), Featured (Book*,
                      opposite Book.featuredIn), Extras (other.Tag*), Drafts
                      (Book*, transient), Stores (Store*), Branches (Library*);
                      derived read-only Summary
    Shelf : Entry     owner, Books (Book*, not unique), Width
    Book : Entry      Pages, Color, featuredIn, Sequel (Book), Rules (Rule*)
    Label             Key (StdString), Text, owner; no builder factory
    Store : Entry     Description, HeaderFile, Definition, Access (Color),
                      Scope (Rule, default Implicit), Active, Exported,
                      Alignment, Width, Key, First, Second (Part), Peer (Store)
    Part : Entry      Header, Count
    enum Color: Red 0, Green 1, Blue 2; enum Rule: Implicit 1, Explicit 2
    datatype Size: Unit (String), Width (Integer); value type hand-written
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from table_rows import (  # noqa: E402
    class_row, datatype_row, enumeration, enumeration_serializers, packages, primitives, prop)

SCHEMA_HOST = "http://xmltest.invalid"

ROOT_URI_PATH = "/qe0/library/V2"

CPP_NAMESPACE = "xmltest::library"

FOREIGN_CLASSES = [
    {"name": "Tag", "native": "::xmltest::other::Tag", "header": "xmltest/other/Tag.hpp", "schema": "::xmltest::other::MetaPackageOther", "schema_header": "xmltest/other/MetaPackageOther.hpp"},
]

PACKAGES = packages("f983d885-4298-39e1-8a47-149cdb870000", "lib")

PRIMITIVES = primitives("String", "StdString", "Boolean", "Integer", "UnlimitedNatural", "UInteger16",
                        "UInteger64", "UUID")

ENUMERATION_SERIALIZERS = enumeration_serializers("", "ID")

CLASSES = [
    class_row("Book", "lib", "439608e6-47b0-3970-be99-9b77ff439403", superclass="Entry", did_create=True,
              properties=[
        prop("Pages", "UnlimitedNatural", "9368d715-7801-3a03-9beb-6aa2baa51f79"),
        prop("Color", "Color", "e1d7451b-1584-3c70-99b1-81a2625633e9", type_kind="enumeration"),
        prop("featuredIn", "Library", "a8f86aa9-438d-34a9-81f3-05b3d74685f9", kind="reference",
             multiplicity="many", opposite="Library.Featured"),
        prop("Sequel", "Book", "b4e70ec6-41ba-30f6-bb00-7c776b89b340", kind="reference"),
        prop("Rules", "Rule", "4899e939-f6cf-3895-bf8f-4759b01e7039", multiplicity="many",
             type_kind="enumeration"),
    ]),
    class_row("Entry", "lib", "a85f5b4b-485c-3e7f-adca-929f6778ecea", abstract=True, properties=[
        prop("Name", "String", "d7552509-8fb7-3684-98d1-255502a090ca", default_kind="empty",
             about_to_set="aboutToSetName"),
        prop("Note", "StdString", "039a0b8f-02a4-30a0-9252-8c4d32ee08e5", about_to_set="aboutToSetNote"),
    ]),
    class_row("Label", "lib", "08fa8ce7-aec0-3220-901f-15b5173fd1b0", builder_factory=False, did_create=True,
              properties=[
        prop("Key", "StdString", "9f1424dc-2de5-3c70-8679-cb9d7114930f", about_to_set="aboutToSetKey"),
        prop("Text", "String", "0c55db7a-9d93-351e-90b1-bc6e5bc26c1a", about_to_set="aboutToSetText"),
        prop("owner", "Library", "417aee4d-0959-3c52-aa2b-a69061c18b3e", kind="reference",
             opposite="Library.Labels"),
    ]),
    class_row("Library", "lib", "056fb72b-9c0a-3672-bef4-cf4d6224ef17", superclass="Entry", did_create=True,
              properties=[
        prop("Active", "Boolean", "31be2eae-b591-30f6-9c32-a20cb728e998"),
        prop("Count", "Integer", "c9480152-0609-365e-8c93-9a5a2dc56b35"),
        prop("Capacity", "UnlimitedNatural", "64e98486-ed21-3f66-b76d-6ea07a2cc8c1"),
        prop("Small", "UInteger16", "7f5465f0-08c0-3edf-87b8-bcdc60f62c11"),
        prop("Big", "UInteger64", "93391505-aee2-3053-bfe9-762865106d0a"),
        prop("Ident", "UUID", "0258b1b8-0668-333f-80c4-3978e2134e6c"),
        prop("Shade", "Color", "af81ce77-daec-331d-a6a7-f68f673c05e6", type_kind="enumeration",
             default="Green"),
        prop("Mode", "Rule", "a4cf1d70-2f51-3402-82eb-0627eb1227cd", type_kind="enumeration",
             default="Implicit"),
        prop("Extent", "Size", "5d85a670-9886-32ad-ac1a-f349d45e7866", type_kind="datatype"),
        prop("Tags", "String", "ce5c9eba-3e2e-33c5-8ba5-0b7d2c456771", multiplicity="many"),
        prop("Shades", "Color", "dbece28a-0c80-392f-98ef-318407d666d1", multiplicity="many",
             type_kind="enumeration"),
        prop("Sizes", "Size", "934baa62-1a6f-3384-9fc0-f82b7697cf32", multiplicity="keyed",
             type_kind="datatype", qualified_by="Unit"),
        prop("Scratch", "String", "43a01637-5b47-3f24-97d9-b1f564f80b69", transient=True),
        prop("Shelves", "Shelf", "4eb0ffda-1664-375f-b716-1a69eb908d8a", kind="containment",
             multiplicity="many", opposite="Shelf.owner"),
        prop("Main", "Book", "38612af5-e09f-3d88-842c-802b20c6c13d", kind="containment"),
        prop("Labels", "Label", "d7512f68-7981-3120-be44-18b473d31d22", kind="containment",
             multiplicity="keyed", opposite="Label.owner", qualified_by="Key"),
        prop("Favorite", "Book", "cc6fdcc6-5e80-3603-8cf2-d84f6721f1ed", kind="reference"),
        prop("Featured", "Book", "d6753fbd-e059-3976-bc24-f5ebbaa2bd7a", kind="reference",
             multiplicity="many", opposite="Book.featuredIn"),
        prop("Extras", "Tag", "dd1377b7-6591-3eae-b981-80921e93261d", kind="containment", multiplicity="many",
             unique=False),
        prop("Drafts", "Book", "fc01eff8-9920-38a5-949b-3c1ed254fafd", kind="containment",
             multiplicity="many", unique=False, transient=True),
        prop("Stores", "Store", "832809b1-9c07-3886-b105-948053d8ece3", kind="containment",
             multiplicity="many"),
        prop("Branches", "Library", "12d9f85c-9089-392c-aa37-af51d7f10fca", kind="containment",
             multiplicity="many", unique=False),
        prop("Summary", "String", "225dc588-d347-3e32-a272-d97e7980d746", derived=True, read_only=True,
             derived_getter="getSummary"),
    ]),
    class_row("Part", "lib", "79d51773-d980-35ed-8929-87dca24f7e01", superclass="Entry", did_create=True,
              properties=[
        prop("Header", "String", "86d509aa-3a46-358d-b555-9feee56b2399"),
        prop("Count", "Integer", "f432eb43-63e3-3833-89a6-76a1e1052eba"),
    ]),
    class_row("Shelf", "lib", "6d6e682a-f302-31f6-b60e-4f938d368cb7", superclass="Entry", did_create=True,
              properties=[
        prop("owner", "Library", "7d605133-4708-39f0-aa70-0f77efef861c", kind="reference",
             opposite="Library.Shelves"),
        prop("Books", "Book", "8eeafb61-db14-32a3-a632-18efc51919df", kind="containment", multiplicity="many",
             unique=False),
        prop("Width", "Integer", "39cafc8e-e837-32a6-9982-7d3b6dcac872"),
    ]),
    class_row("Store", "lib", "867d2343-0083-3af1-8c91-fd1a5f482f7f", superclass="Entry", did_create=True,
              properties=[
        prop("Description", "String", "de128628-1dea-3660-9fab-1949f6de7200"),
        prop("HeaderFile", "String", "7c4694e7-d0fc-33e3-8a7e-54cc7cf8bbe5"),
        prop("Definition", "String", "a5ad9df9-ee6f-3016-bb49-7ff5b03063b1"),
        prop("Access", "Color", "779aad3e-4c13-377c-9fe8-de898c4f258f", type_kind="enumeration"),
        prop("Scope", "Rule", "c1da8c15-b037-3a45-8983-de6419faa68a", type_kind="enumeration",
             default="Implicit"),
        prop("Active", "Boolean", "77104abe-1d69-34db-a109-cfb11fbd1f18"),
        prop("Exported", "Boolean", "ec015dbc-5621-35f4-89ab-b6df34a87bd1"),
        prop("Alignment", "Integer", "8b18e89e-7d51-3bec-9ee8-45aad7c33fb9"),
        prop("Width", "UnlimitedNatural", "c00534c4-1614-38c9-930b-a8fbbbcdb3c3"),
        prop("Key", "UUID", "15672068-e2bf-3755-a575-7c59fe457d6f"),
        prop("First", "Part", "7e0df7b0-5c27-33a7-918f-19e15196a0ad", kind="containment"),
        prop("Second", "Part", "594818de-7bd4-3652-9a26-c2b65aa87a4e", kind="containment"),
        prop("Peer", "Store", "929933b7-b13a-38b0-b464-af0d56518ae3", kind="reference"),
    ]),
]

DATATYPES = [
    datatype_row("Size", "lib", "3fa4a3c4-a14d-3d64-ad38-df366cd1e66a",
                 serializer="xmltest::library::SizeDatatypeSerializer", properties=[
        prop("Unit", "String", "799817b5-c020-3798-8708-037f41e56fb4"),
        prop("Width", "Integer", "f9a81c4e-2509-3486-8a87-9d34cb3c1245"),
    ]),
]

ENUMERATIONS = [
    enumeration("Color", "lib", "5a5af845-2b67-3804-bb5a-ad017c3912f8", [
        ("Red", 0, "7f47d490-0c47-3bff-a418-69d50ccd2e75"),
        ("Green", 1, "c643b167-4909-364e-b925-470933c33127"),
        ("Blue", 2, "6310b376-a413-3e1b-a4c3-0510468c4e9c"),
    ]),
    enumeration("Rule", "lib", "df6ebdd1-2dee-35b3-8713-cf02450267c7", [
        ("Implicit", 1, "e47bd9f8-643c-3982-a0fd-194a85fae1c0"),
        ("Explicit", 2, "5789924c-943e-3ef0-8847-7f4c1b8eb600"),
    ]),
]
