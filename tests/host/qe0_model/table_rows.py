"""Rows the framework tests' schema tables share (qe0_test_schema.py, core/,
xml/): the primitives and enumeration serializers they pick from, and package,
property, class, datatype and enumeration rows built from the columns that
differ, every other column at its usual value. Each row carries every column of the table's format
(described in schema/velmark_data_schema.py), so the table check and the
generator read a table made of these rows exactly as one written out."""

_PRIMITIVES = {
    "String": ("std::u16string", False),
    "StdString": ("std::string", True),
    "Boolean": ("bool", False),
    "Integer": ("int", False),
    "UnlimitedNatural": ("std::uint32_t", False),
    "UInteger16": ("std::uint16_t", False),
    "UInteger64": ("std::uint64_t", False),
    "UUID": ("boost::uuids::uuid", False),
}

_ENUMERATION_SERIALIZERS = {
    "": "qe::zero::meta::EnumPropertySerializerAsName",
    "ID": "qe::zero::meta::EnumPropertySerializerAsValue",
    "PublicID": "qe::zero::meta::EnumPropertySerializerAsPublicId",
}

def packages(root_identifier, *qualified_names):
    """The root package row and a row for each named package, in the order named;
    a package's parent is the one its dotted name lies in."""
    rows = [{"name": "", "qualified_name": "", "parent": None, "uri_suffix": "", "identifier": root_identifier}]
    for q in qualified_names:
        parent, _, name = q.rpartition(".")
        rows.append({"name": name, "qualified_name": q, "parent": parent, "uri_suffix": "/" + q,
                     "identifier": None})
    return rows


def primitives(*names):
    """The primitive rows of the named types, in the order named."""
    return [{"name": n, "native": _PRIMITIVES[n][0], "handle": _PRIMITIVES[n][1]} for n in names]


def enumeration_serializers(*format_keys):
    """The enumeration serializer rows of the named formats, in the order named."""
    return [{"format_key": k, "serializer": _ENUMERATION_SERIALIZERS[k]} for k in format_keys]


def prop(name, type, identifier, *, kind="attribute", multiplicity="single", type_kind=None,
         opposite=None, qualified_by=None, ordered=None, unique=None, derived=False, read_only=False,
         ozal_hidden=False, transient=False, default_kind=None, default="", about_to_set=None,
         did_set=None, derived_getter=None, derived_setter=None, derived_has=None, query_accessor=None):
    """A property row. Unless given, type_kind is "class" for a containment or
    reference and "primitive" for an attribute; a keyed property is unordered
    and not unique, a many-valued attribute not unique; a default makes
    default_kind "text"."""
    keyed = multiplicity == "keyed"
    many_values = multiplicity == "many" and kind == "attribute"
    return {"name": name, "type": type,
            "type_kind": type_kind or ("primitive" if kind == "attribute" else "class"),
            "multiplicity": multiplicity, "kind": kind, "opposite": opposite, "qualified_by": qualified_by,
            "ordered": not keyed if ordered is None else ordered,
            "unique": not (keyed or many_values) if unique is None else unique,
            "derived": derived, "read_only": read_only, "ozal_hidden": ozal_hidden, "transient": transient,
            "default_kind": default_kind or ("text" if default else "none"), "default": default,
            "identifier": identifier,
            "about_to_set": about_to_set, "did_set": did_set,
            "derived_getter": derived_getter, "derived_setter": derived_setter, "derived_has": derived_has,
            "query_accessor": query_accessor}


def class_row(name, package, identifier, *, properties, superclass=None, abstract=False,
              builder_factory=None, did_create=None):
    """A class row with no operations, destroyed in stored-index order.
    builder_factory and did_create are in the row only when given."""
    row = {"name": name, "package": package, "superclass": superclass, "abstract": abstract,
           "ozal_hidden": False, "identifier": identifier}
    if builder_factory is not None:
        row["builder_factory"] = builder_factory
    if did_create is not None:
        row["did_create"] = did_create
    row.update({"properties": properties, "operations": [], "hand_written_operations": [],
                "destroy_order": "stored_index", "ozal_methods": [], "ozal_optional": {}})
    return row


def datatype_row(name, package, identifier, *, serializer, properties):
    """A datatype row; serializer names the C++ class that reads and writes its values."""
    return {"name": name, "package": package, "ozal_hidden": False, "identifier": identifier,
            "properties": properties, "serializer": serializer}


def enumeration(name, package, identifier, literals):
    """An enumeration row; literals are (name, value, identifier) in their order."""
    return {"name": name, "package": package, "identifier": identifier,
            "literals": [{"name": n, "value": v, "identifier": i} for n, v, i in literals]}
