"""A small meta-model for the modelling framework's own tests and benchmarks.

The element classes of tests/host/qe0 and bench/qe0_* are written from this
table by tools/velmark_gen.py --framework, with the same templates as the
dictionary's classes; the columns are those described in
schema/velmark_data_schema.py. Adding a property is one row.

    NamedThing (abstract)  Name (String), Color (Color, default Green)
    Root : NamedThing      Count (Integer), Enabled (Boolean, default true),
                           Child (single containment of Item, no opposite),
                           Items (ordered containment of Item, opposite
                           Item.owner), Records (Records keyed by Key,
                           opposite Record.owner), Favorites (references to
                           Item, opposite Item.fans); derived read-only Summary
    Item : NamedThing      Label (String, with hooks), Weight (Integer,
                           default 1), owner (container: Root.Items), fans
                           (references to Root, opposite Root.Favorites),
                           Buddy (single reference to Item, no opposite)
    Node                   Value (Integer), Children (ordered containment of
                           Node, no opposite)
    Dict                   Name (String), Stores (ordered containment of
                           Store, opposite Store.owner)
    Store                  Name, Note (StdString), Description, HeaderFile,
                           Definition (String), Access, Scope (enumerations),
                           Active, Exported (Boolean), Alignment (Integer),
                           Width (UnlimitedNatural), Key (UUID), First, Second
                           (single containments of Part), Peer (single
                           reference to Store), owner (container: Dict.Stores),
                           Small, Big (UInteger16, UInteger64), Tags (String*),
                           Shades (Color*), Sizes (Size keyed by Unit)
    Part                   Name, Header (String), Count (Integer)
    Record                 Key (StdString), Text (String), owner (container:
                           Root.Records)
    datatype Size          Unit (String), Width (Integer); its value type is
                           hand-written (halves/qe0test/model/Size.hpp)
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from table_rows import (  # noqa: E402
    class_row, datatype_row, enumeration, enumeration_serializers, packages, primitives, prop)

SCHEMA_HOST = "http://schema.qe0test.invalid"

ROOT_URI_PATH = "/qe0/qe0test_model/1"

PACKAGES = packages("5b7c2d0e-1f3a-3c4b-9d5e-6f708192a3b4", "qe0test", "qe0test.model")

PRIMITIVES = primitives("String", "StdString", "Boolean", "Integer", "UnlimitedNatural", "UInteger16",
                        "UInteger64", "UUID")

ENUMERATION_SERIALIZERS = enumeration_serializers("", "ID", "PublicID")

CLASSES = [
    class_row("Dict", "model", "429ffe70-8beb-3223-8837-6d783aee46a9", properties=[
        prop("Name", "String", "b98d087f-9ad1-3e6e-9e2e-13e36115e961"),
        prop("Stores", "Store", "b9b8e434-8a0d-383c-8f3d-c6fbbfb7979e", kind="containment",
             multiplicity="many", opposite="Store.owner"),
    ]),
    class_row("Item", "model", "4033fed0-20f1-31d6-b449-7287662d2cd8", superclass="NamedThing",
              properties=[
        prop("Label", "String", "16258873-82e7-3d95-a7a9-f91238727dda", about_to_set="aboutToSetLabel",
             did_set="didSetLabel"),
        prop("Weight", "Integer", "7d197313-8ef1-3d83-995a-bb1e2540fab8", default="1"),
        prop("owner", "Root", "b76b2184-ffb8-39c2-a48a-ed42363fee24", kind="reference",
             opposite="Root.Items"),
        prop("fans", "Root", "61f01ceb-0da8-3783-b27e-ad6a74f38623", kind="reference", multiplicity="many",
             opposite="Root.Favorites"),
        prop("Buddy", "Item", "5900e6af-b258-34ea-976f-0594ffc312f0", kind="reference"),
    ]),
    class_row("NamedThing", "model", "be8929c1-1a84-31c6-8511-03797e9e614d", abstract=True, properties=[
        prop("Name", "String", "f6676a84-3eb1-3d78-81d3-b2d23a5ffd65"),
        prop("Color", "Color", "f3d5113a-40d5-3b52-86d7-cd05b8da7604", type_kind="enumeration",
             default="Green"),
    ]),
    class_row("Node", "model", "678c268e-29a3-3cdf-b3e6-e1e7759a7804", properties=[
        prop("Value", "Integer", "55458bf6-6204-3a3e-9bf5-92c7477cf3c3"),
        prop("Children", "Node", "e2dc8ff4-088c-3c87-8792-7b481aa88e19", kind="containment",
             multiplicity="many"),
    ]),
    class_row("Part", "model", "47cd3bcf-046e-3059-8d41-32cd1aae93b4", properties=[
        prop("Name", "String", "9fe8c565-1777-3ce9-9081-386585bae846"),
        prop("Header", "String", "b9036f35-4923-3ec1-ad4c-256ebc84a30f"),
        prop("Count", "Integer", "4c1b848e-7cd9-3f0e-a4ca-ab148f2db5a5"),
    ]),
    class_row("Record", "model", "5ecd3a40-6619-35bb-8b63-0d68a78b35e6", properties=[
        prop("Key", "StdString", "a6c98b3d-befd-318e-80b2-630b08507314"),
        prop("Text", "String", "c83d272b-5036-3ccb-97ab-7358333eb704"),
        prop("owner", "Root", "8fb9271e-660e-3e2d-901d-7c2ef7c5794d", kind="reference",
             opposite="Root.Records"),
    ]),
    class_row("Root", "model", "130f3b75-f3a9-3dc7-98f6-e63d439625e1", superclass="NamedThing",
              properties=[
        prop("Count", "Integer", "9face0aa-33ca-3a03-b8cd-57c4e4c8630d"),
        prop("Enabled", "Boolean", "4ec2ba30-5b3e-364b-b421-dd2c0f70b9ad", default="true"),
        prop("Child", "Item", "4c589df4-f3a6-3869-aac4-914112e6fa45", kind="containment"),
        prop("Items", "Item", "eb0263ac-3953-3dfb-a79c-1653fae052f0", kind="containment", multiplicity="many",
             opposite="Item.owner"),
        prop("Records", "Record", "b45e1405-03bb-3ffb-a0eb-30cee2497140", kind="containment",
             multiplicity="keyed", opposite="Record.owner", qualified_by="Key"),
        prop("Favorites", "Item", "e2d3fc18-b4fe-39e8-b8ad-efa2f190e4c9", kind="reference",
             multiplicity="many", opposite="Item.fans"),
        prop("Summary", "String", "786b33e6-3466-3771-acc0-93eef85a7925", derived=True, read_only=True,
             derived_getter="getSummary"),
    ]),
    class_row("Store", "model", "13e4559c-4dc3-314e-8a81-163d08140d39", properties=[
        prop("Name", "String", "1aa36f4e-9e20-3313-aea0-3d4ec05c929f"),
        prop("Note", "StdString", "e43d6812-01f3-3fc3-803b-535eed403971"),
        prop("Description", "String", "8ba97d0a-4573-36e0-ae37-656fc816210b"),
        prop("HeaderFile", "String", "b262ba0c-e8ff-3f01-8a5b-83d50283ccd9"),
        prop("Definition", "String", "e0d90949-acdf-3adf-9c99-b6564d59612d"),
        prop("Access", "Access", "76ef01e1-c0ca-33bd-8b81-9fc6bae25e51", type_kind="enumeration"),
        prop("Scope", "Scope", "285d67d8-99b3-3e43-80df-bb1af6729263", type_kind="enumeration"),
        prop("Active", "Boolean", "9b3d7d09-bcc8-3a9e-bddb-34f769c5f23c"),
        prop("Exported", "Boolean", "6dda723d-c020-3364-8889-d7af135162e0"),
        prop("Alignment", "Integer", "efba2389-bbb4-363c-8c6d-562875111103"),
        prop("Width", "UnlimitedNatural", "a48d7b05-4d45-3702-9391-79e09520b833"),
        prop("Key", "UUID", "4ad90a13-3c34-32c3-a636-896d2e5daa93"),
        prop("First", "Part", "3b9d99da-b3bc-37f9-b359-a4ba578359ca", kind="containment"),
        prop("Second", "Part", "18070538-e84b-3fe6-a872-acc622228e05", kind="containment"),
        prop("Peer", "Store", "0d56e2a5-e3c1-322c-9699-adb065d371af", kind="reference"),
        prop("owner", "Dict", "062bbaf0-9f74-38bd-a470-d8a64f42dcc6", kind="reference",
             opposite="Dict.Stores"),
        prop("Small", "UInteger16", "f886b12a-c366-3426-a3ac-2208da3e0f1c"),
        prop("Big", "UInteger64", "fa7b15df-49fd-3018-a5c5-b5bd33d98054"),
        prop("Tags", "String", "64780bd9-c20a-3d29-842d-0b0e01447f89", multiplicity="many"),
        prop("Shades", "Color", "a6305e72-030c-39c4-b2e1-0877d56732a7", multiplicity="many",
             type_kind="enumeration"),
        prop("Sizes", "Size", "b86db2f3-533d-36ee-b74e-b8dd17bb1898", multiplicity="keyed",
             type_kind="datatype", qualified_by="Unit"),
    ]),
]

DATATYPES = [
    datatype_row("Size", "model", "7e91e5cc-0085-330b-b853-79e0e4971d1e",
                 serializer="qe0test::model::SizeDatatypeSerializer", properties=[
        prop("Unit", "String", "796b8de0-5257-3d51-a3ea-4e27807732f6"),
        prop("Width", "Integer", "a8147361-bf68-3b92-bdf9-b8046bdb9d69"),
    ]),
]

ENUMERATIONS = [
    enumeration("Access", "model", "29dac7f5-c9c4-3e84-ac81-d0cbed469d8c", [
        ("Direct", 0, "8262eb56-62f8-3f05-af89-8b52882006b9"),
        ("Pointer", 1, "d165d5a8-cd2f-38fa-b308-52f9038433a4"),
        ("Function", 2, "fb21f812-1b94-384a-a924-3466659638ec"),
    ]),
    enumeration("Color", "model", "76f321d5-d609-3834-811f-e10d5621e567", [
        ("Red", 0, "c2c7ce6c-46e9-3285-b3b1-280f7c985881"),
        ("Green", 1, "c8105c0c-f8b4-3084-92c5-8c80333b8fa7"),
        ("Blue", 2, "a1c1fbcb-9d5f-335c-82bc-a32b2971d352"),
    ]),
    enumeration("Scope", "model", "7f8fbbab-2c26-35ec-8fe7-cbd6268ee7b2", [
        ("Imported", 0, "26fc1420-6749-3a49-b0f6-b37d68318713"),
        ("Exported", 1, "c8afa64d-0394-344a-8b6b-eff56125c65b"),
    ]),
]
